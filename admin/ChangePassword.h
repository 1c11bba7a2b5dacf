#pragma once

#include "ui_ChangePassword.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;

namespace kv {

// Dialog for a new password, enforcing the local password policy. Under the
// fields a checklist ticks each rule as it is met; OK is enabled, and the
// dialog accepts, only when all hold. Forced change: prepare() with the
// current password, which is locked; Cancel reads "Log Out". Voluntary
// change: prepare(""), the user types the current password. Then open(),
// answered through finished().
class ChangePassword : public QDialog, private Ui::ChangePassword
{
    Q_OBJECT

public:
    // One line of the checklist.
    struct Check
    {
        QString text;
        bool met;
    };

    explicit ChangePassword(QWidget *parent = nullptr);

    // Sets the dialog up for a change; current: the password given for a
    // forced change, empty for a voluntary one.
    void prepare(const QString &current);
    // The field the user types into first takes the focus, its text selected.
    void focusFirstField();
    // The password given for a forced change, else the text of the field.
    QString currentPassword() const;
    QString newPassword() const;
    // Accepts only fields that pass the policy.
    void accept() override;

    // The message of the first policy rule the new password breaks, or an
    // empty string when it passes.
    static QString policyViolation(const QString &newPassword, const QString &current,
                                   const QString &confirmation);
    // Every rule as the checklist shows it, met or not.
    static QList<Check> checklist(const QString &newPassword, const QString &current,
                                  const QString &confirmation);

private:
    static QString policyText();
    void updateChecklist();

    QString _current;
    QList<QLabel *> _checkLabels;
};

} // namespace kv
