#include "ChangePassword.h"

#include <QMessageBox>

namespace kv {

namespace {

constexpr int MIN_PASSWORD_LENGTH = 8;

bool isAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Any byte of the UTF-8 form outside [a-zA-Z0-9]: spaces, punctuation and
// every non-ASCII character count as special.
bool hasSpecialCharacter(const QByteArray &utf8)
{
    for (char c : utf8) {
        if (!isAsciiLower(c) && !isAsciiUpper(c) && !isAsciiDigit(c))
            return true;
    }
    return false;
}

bool hasLowerUpperAndDigit(const QByteArray &utf8)
{
    bool lower = false;
    bool upper = false;
    bool digit = false;
    for (char c : utf8) {
        lower = lower || isAsciiLower(c);
        upper = upper || isAsciiUpper(c);
        digit = digit || isAsciiDigit(c);
    }
    return lower && upper && digit;
}

} // namespace

ChangePassword::ChangePassword(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
}

QString ChangePassword::policyText()
{
    return tr("Password must be at least 8 characters long and") + QStringLiteral("\r\n") +
           tr("contain a mix of lowercase and uppercase characters.") + QStringLiteral("\r\n") +
           tr("It must contain at least one number and one special character.");
}

bool ChangePassword::runChange(const QString &current)
{
    _current = current;
    _leOldPW->setText(current);
    if (current.isEmpty()) {
        _lblInstructions->setText(policyText());
    } else {
        _leOldPW->setEnabled(false);
        _leNewPW->setFocus();
        _lblInstructions->setText(
            QStringLiteral("%1\r\n\r\n%2").arg(policyText(), tr("Password change is required.")));
    }
    for (;;) {
        if (exec() != QDialog::Accepted) {
            if (_current.isEmpty())
                return false;
            QMessageBox::information(this, tr("Required"), tr("A password change is required."),
                                     QMessageBox::Ok);
        }
        if (passesPolicy())
            return true;
    }
}

QString ChangePassword::currentPassword() const
{
    // A forced change locks the field, which keeps at most its maximum length
    // of the password it was given: the password itself is the stored one.
    return _current.isEmpty() ? _leOldPW->text() : _current;
}

QString ChangePassword::newPassword() const
{
    return _leNewPW->text();
}

bool ChangePassword::passesPolicy()
{
    const QString violation =
        policyViolation(_leNewPW->text(), currentPassword(), _leConfirmPW->text());
    if (violation.isEmpty())
        return true;
    QMessageBox::information(this, tr("Invalid Password"), violation, QMessageBox::Ok);
    return false;
}

QString ChangePassword::policyViolation(const QString &newPassword, const QString &current,
                                        const QString &confirmation)
{
    const QByteArray utf8 = newPassword.toUtf8();
    if (newPassword.size() < MIN_PASSWORD_LENGTH)
        return tr("Password must be at least 8 characters long.");
    if (newPassword == current)
        return tr("New password cannot be the same as the old password.");
    if (newPassword != confirmation)
        return tr("New passwords do not match.");
    if (!hasSpecialCharacter(utf8))
        return tr("Password requires at least one special character.");
    if (!hasLowerUpperAndDigit(utf8))
        return tr("Password needs at least one digit, uppercase and lowercase character.");
    return QString();
}

} // namespace kv
