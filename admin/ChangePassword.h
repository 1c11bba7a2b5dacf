#pragma once

#include "ui_ChangePassword.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;

namespace kv {

// Modal dialog for a new password, enforcing the local password policy.
// Under the fields a checklist ticks each rule as it is met, and OK is
// enabled only when all hold. Forced change: runChange() with the current
// password, which is locked; Cancel reads "Log Out". Voluntary change:
// runChange("").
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

    // True when the fields hold a new password that passes; false when the
    // user left the dialog (a voluntary change cancelled, a forced one
    // answered with Log Out).
    bool runChange(const QString &current);
    // Sets the dialog up for a change as runChange() does, without running
    // it: for a dialog opened with open() and answered through finished().
    void prepare(const QString &current);
    // The field the user types into first.
    void focusFirstField();
    // The password given for a forced change, else the text of the field.
    QString currentPassword() const;
    QString newPassword() const;
    // Checks the fields as they stand; shows the first failing rule's message.
    bool passesPolicy();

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
