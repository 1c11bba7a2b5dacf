#include "LoginDialog.h"

namespace kv {

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    _chkQ7->setChecked(false);
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::addInterface(const QString &text)
{
    _cmbIfaces->addItem(text);
}

int LoginDialog::interfaceIndex() const
{
    return _cmbIfaces->currentIndex();
}

bool LoginDialog::shouldOpenServer() const
{
    return _chkQ7->isChecked();
}

QString LoginDialog::username() const
{
    return _leUsername->text();
}

QString LoginDialog::password() const
{
    return _lePassword->text();
}

} // namespace kv
