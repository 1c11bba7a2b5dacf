#include "LoginDialog.h"

#include <QLabel>
#include <QPushButton>

namespace kv {

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    _chkQ7->setChecked(false);
    _messageLabel = new QLabel(this);
    _messageLabel->setObjectName(QStringLiteral("_lblMessage"));
    _messageLabel->setWordWrap(true);
    _messageLabel->hide();
    verticalLayout->insertWidget(verticalLayout->indexOf(frame) + 1, _messageLabel);
    _serviceLabel = new QLabel(this);
    _serviceLabel->setObjectName(QStringLiteral("_lblService"));
    _serviceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    verticalLayout->insertWidget(verticalLayout->indexOf(frame) + 1, _serviceLabel);
    connect(_leUsername, &QLineEdit::textChanged, this, &LoginDialog::updateOkButton);
    connect(_lePassword, &QLineEdit::textChanged, this, &LoginDialog::updateOkButton);
    updateOkButton();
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

void LoginDialog::setServiceEndpoint(const QString &endpoint)
{
    _serviceLabel->setText(tr("Service: %1").arg(endpoint));
}

void LoginDialog::setMessage(const QString &text)
{
    _messageLabel->setText(text);
    _messageLabel->setVisible(!text.isEmpty());
}

QString LoginDialog::message() const
{
    return _messageLabel->text();
}

void LoginDialog::showAgain()
{
    show();
    focusPassword();
}

void LoginDialog::focusPassword()
{
    _lePassword->setFocus();
    _lePassword->selectAll();
}

void LoginDialog::updateOkButton()
{
    okButton->setEnabled(!_leUsername->text().trimmed().isEmpty() &&
                         !_lePassword->text().isEmpty());
}

} // namespace kv
