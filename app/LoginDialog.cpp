#include "LoginDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace kv {

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    _formHeight = height();
    _chkQ7->setChecked(false);
    _messageLabel = new QLabel(this);
    _messageLabel->setObjectName(QStringLiteral("_lblMessage"));
    _messageLabel->setWordWrap(true);
    _messageLabel->hide();
    verticalLayout->insertWidget(verticalLayout->indexOf(frame) + 1, _messageLabel);
    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("_progressConnecting"));
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->hide();
    verticalLayout->insertWidget(verticalLayout->indexOf(_messageLabel) + 1, _progress);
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

void LoginDialog::clearPassword()
{
    _lePassword->clear();
}

void LoginDialog::showConnecting(const QString &host)
{
    setConnecting(true);
    setMessage(tr("Connecting to %1…").arg(host));
    show();
}

void LoginDialog::finishConnecting()
{
    setConnecting(false);
    setMessage(QString());
    hide();
}

void LoginDialog::showForm(const QString &reason)
{
    setConnecting(false);
    setMessage(reason);
    // Back to the form's own height: no band where a longer message or the
    // busy bar was.
    resize(width(), std::max(_formHeight, sizeHint().height()));
    showAgain();
}

void LoginDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    setResult(result);
    emit accepted();
}

void LoginDialog::reject()
{
    if (_connecting) {
        emit connectCancelled();
        return;
    }
    QDialog::reject();
}

void LoginDialog::setConnecting(bool connecting)
{
    _connecting = connecting;
    frame->setEnabled(!connecting);
    _progress->setVisible(connecting);
    updateOkButton();
}

void LoginDialog::updateOkButton()
{
    okButton->setEnabled(!_connecting && !_leUsername->text().trimmed().isEmpty() &&
                         !_lePassword->text().isEmpty());
}

} // namespace kv
