#include "UserEdit.h"

#include "EmailCheck.h"

#include <QMessageBox>

namespace kv {

UserEdit::UserEdit(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    _lblSecurity->hide();
    _cmbSecurity->hide();
    _chkAdmin->setChecked(false);
    _cmbSecurity->setCurrentIndex(0);
}

void UserEdit::setTeamMode()
{
    _lblAdmin->hide();
    _chkAdmin->hide();
    _chkAdmin->setChecked(false);
    _lblSecurity->show();
    _cmbSecurity->show();
}

bool UserEdit::runForEmail(const QString &email)
{
    setEmail(email);
    while (exec() == QDialog::Accepted) {
        if (checkEmail())
            return true;
    }
    return false;
}

void UserEdit::setEmail(const QString &email)
{
    _leEmail->setText(email);
}

bool UserEdit::checkEmail()
{
    if (isValidEmail(_leEmail->text().toStdString()))
        return true;
    QMessageBox::warning(this, tr("Invalid Email"),
                         tr("\"%1\" is not a valid email address.").arg(_leEmail->text()),
                         QMessageBox::Ok);
    return false;
}

int UserEdit::securityLevel() const
{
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
