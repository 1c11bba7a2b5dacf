/*
 * Collects a new user's details and hands them out as a user_t. Each edit of the name or e-mail
 * runs updateOkButton(), and accept() repeats the same isComplete() test. setTeamMode() swaps the
 * admin box for the level list.
 */
#include "UserEdit.h"

#include "EmailCheck.h"

namespace kv {

UserEdit::UserEdit(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    _lblSecurity->hide();
    _cmbSecurity->hide();
    _chkAdmin->setChecked(false);
    _cmbSecurity->setCurrentIndex(0);
    _pbOK->setDefault(true);
    connect(_leName, &QLineEdit::textChanged, this, &UserEdit::updateOkButton);
    connect(_leEmail, &QLineEdit::textChanged, this, &UserEdit::updateOkButton);
    // No text has changed yet, so the empty form needs this call to start with OK disabled.
    updateOkButton();
}

void UserEdit::setTeamMode()
{
    _lblAdmin->hide();
    _chkAdmin->hide();
    // toUser() reads the box even when hidden; unchecked, it gives admin 0.
    _chkAdmin->setChecked(false);
    _lblSecurity->show();
    _cmbSecurity->show();
}

bool UserEdit::isComplete() const
{
    return !_leName->text().trimmed().isEmpty() && isValidEmail(_leEmail->text().toStdString());
}

void UserEdit::accept()
{
    // Enter, or a call, cannot get past a disabled OK.
    if (isComplete())
        QDialog::accept();
}

void UserEdit::updateOkButton()
{
    const bool complete = isComplete();
    _pbOK->setEnabled(complete);
    _pbOK->setToolTip(complete ? QString() : tr("Enter a name and a valid email address."));
}

void UserEdit::setEmail(const QString &email)
{
    _leEmail->setText(email);
}

int UserEdit::securityLevel() const
{
    // The level is the row number, so the order of the list's entries matters.
    return _cmbSecurity->currentIndex();
}

user_t UserEdit::toUser() const
{
    user_t user;
    user.name = _leName->text().toStdString();
    user.email = _leEmail->text().toLower().toStdString();
    user.admin = _chkAdmin->isChecked() ? 1 : 0;
    return user;
}

} // namespace kv
