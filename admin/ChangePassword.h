#pragma once

#include "ui_ChangePassword.h"

#include <QDialog>
#include <QString>

namespace kv {

// Modal dialog for a new password, enforcing the local password policy.
// Forced change: runChange() with the current password; the dialog cannot be
// left without a new password that passes. Voluntary change: runChange("").
class ChangePassword : public QDialog, private Ui::ChangePassword
{
    Q_OBJECT

public:
    explicit ChangePassword(QWidget *parent = nullptr);

    // False only when a voluntary change was cancelled.
    bool runChange(const QString &current);
    // The password given for a forced change, else the text of the field.
    QString currentPassword() const;
    QString newPassword() const;
    // Checks the fields as they stand; shows the first failing rule's message.
    bool passesPolicy();

    // The message of the first policy rule the new password breaks, or an
    // empty string when it passes.
    static QString policyViolation(const QString &newPassword, const QString &current,
                                   const QString &confirmation);

private:
    static QString policyText();

    QString _current;
};

} // namespace kv
