/*
 * Carries the login form through filling in, connecting and coming back with a reason. Accepting
 * does not close it: done() only emits accepted(), and the dialog stays open for showConnecting(),
 * which finishConnecting() ends by hiding it and showForm() by offering the fields again. The
 * service is the plain endpoint until profiles are listed; from then on it is read from the
 * address field. Edits and changes of the connecting state lead to updateOkButton(), which decides
 * whether OK can be pressed.
 */
#include "LoginDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace kv {

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // The user name first, above the service rows when there are some.
    _leUsername->setFocus();
    // Taken before the message, the busy bar and the service line are added; showForm() uses it as
    // the least height.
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
    _progress->setAccessibleName(tr("Connecting"));
    _progress->hide();
    verticalLayout->insertWidget(verticalLayout->indexOf(_messageLabel) + 1, _progress);
    _serviceLabel = new QLabel(this);
    _serviceLabel->setObjectName(QStringLiteral("_lblService"));
    _serviceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Inserted last but directly after the frame, so the order from the top is frame, service
    // line, message, busy bar.
    verticalLayout->insertWidget(verticalLayout->indexOf(frame) + 1, _serviceLabel);
    connect(_leUsername, &QLineEdit::textChanged, this, &LoginDialog::updateOkButton);
    connect(_lePassword, &QLineEdit::textChanged, this, &LoginDialog::updateOkButton);
    connect(_leAddress, &QLineEdit::textChanged, this, &LoginDialog::updateOkButton);
    // activated comes only when the user picks an entry, so listProfiles() has to call
    // showProfile() itself.
    connect(_cmbProfile, qOverload<int>(&QComboBox::activated), this, &LoginDialog::showProfile);
    // Logging in on its own needs the password kept.
    connect(_chkRememberPassword, &QCheckBox::toggled, this, [this](bool remember) {
        _chkAutoLogin->setEnabled(remember);
        if (!remember)
            _chkAutoLogin->setChecked(false);
    });
    _chkAutoLogin->setEnabled(false);
    // The field of the editable list has no label of its own.
    _cmbProfile->lineEdit()->setAccessibleName(tr("Service name"));
    setServiceRowsVisible(false);
    setPasswordStoreAvailable(false);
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
    _endpoint = endpoint;
    _serviceLabel->setText(tr("Service: %1").arg(endpoint));
}

// Falls back to the plain endpoint when no profiles are listed, and also when the address does not
// parse, a case in which OK is disabled.
QString LoginDialog::serviceEndpoint() const
{
    const std::optional<ServiceProfile> profile = chosenProfile();
    return profile ? serviceAddressText(profile->host, profile->port) : _endpoint;
}

void LoginDialog::listProfiles(const ServiceProfiles &profiles, const QString &current)
{
    _profiles = profiles;
    _cmbProfile->clear();
    for (const ServiceProfile &profile : profiles)
        _cmbProfile->addItem(profile.name);
    // findText() gives -1 for an unknown name, which max() turns into 0, the first profile. With
    // an empty list showProfile(0) finds no entry and leaves the address as it is.
    const int index = std::max(0, _cmbProfile->findText(current));
    _cmbProfile->setCurrentIndex(index);
    showProfile(index);
}

void LoginDialog::setProfiles(const ServiceProfiles &profiles, const QString &current)
{
    listProfiles(profiles, current);
    _serviceFixed = false;
    _cmbProfile->setEnabled(true);
    _leAddress->setEnabled(true);
    _lblProfile->setToolTip(QString());
    setServiceRowsVisible(true);
    // The rows take the place of the line under the form.
    _serviceLabel->hide();
}

void LoginDialog::setFixedService(const ServiceProfile &profile, const QString &why)
{
    setProfiles({profile}, profile.name);
    // Has to follow setProfiles(), which clears the flag and enables both fields.
    _serviceFixed = true;
    _cmbProfile->setEnabled(false);
    _leAddress->setEnabled(false);
    for (QWidget *widget :
         {static_cast<QWidget *>(_lblProfile), static_cast<QWidget *>(_cmbProfile),
          static_cast<QWidget *>(_leAddress)})
        widget->setToolTip(why);
}

std::optional<ServiceProfile> LoginDialog::chosenProfile() const
{
    if (_profiles.isEmpty())
        return std::nullopt;
    std::optional<ServiceProfile> profile = parseServiceAddress(_leAddress->text());
    if (!profile)
        return std::nullopt;
    profile->name = _cmbProfile->currentText().trimmed();
    if (profile->name.isEmpty())
        profile->name = _leAddress->text().trimmed();
    return profile;
}

void LoginDialog::showProfile(int index)
{
    if (index >= 0 && index < _profiles.size())
        _leAddress->setText(serviceAddressText(_profiles.at(index).host, _profiles.at(index).port));
}

void LoginDialog::setServiceRowsVisible(bool visible)
{
    formLayout->setRowVisible(_cmbProfile, visible);
    formLayout->setRowVisible(_leAddress, visible);
}

void LoginDialog::setPasswordStoreAvailable(bool available)
{
    formLayout->setRowVisible(_chkRememberPassword, available);
    formLayout->setRowVisible(_chkAutoLogin, available);
    // Unticked as well as hidden, because the getters read the boxes whether their rows are shown
    // or not.
    if (!available) {
        _chkRememberPassword->setChecked(false);
        _chkAutoLogin->setChecked(false);
    }
}

void LoginDialog::setAutostartAvailable(bool available)
{
    formLayout->setRowVisible(_chkAutostart, available);
    if (!available)
        _chkAutostart->setChecked(false);
}

void LoginDialog::setLoginOptions(bool rememberPassword, bool logInAutomatically,
                                  bool startWithSession)
{
    // Remembering is set first because automatic login depends on it: false for the first and true
    // for the second leaves both off. isVisibleTo() is true for a row not hidden even before the
    // dialog is shown, so setPasswordStoreAvailable(true) has to come earlier or both choices are
    // lost.
    _chkRememberPassword->setChecked(rememberPassword && _chkRememberPassword->isVisibleTo(this));
    _chkAutoLogin->setChecked(logInAutomatically && _chkRememberPassword->isChecked());
    _chkAutostart->setChecked(startWithSession);
}

bool LoginDialog::remembersPassword() const
{
    return _chkRememberPassword->isChecked();
}

bool LoginDialog::logsInAutomatically() const
{
    return _chkAutoLogin->isChecked();
}

bool LoginDialog::startsWithSession() const
{
    return _chkAutostart->isChecked();
}

void LoginDialog::useStoredPassword(const QString &password)
{
    // A stored password that arrives late never replaces typed text or disturbs a connection under
    // way.
    if (!_lePassword->text().isEmpty() || _connecting)
        return;
    _lePassword->setText(password);
    // setText() has already run updateOkButton() through textChanged, so the button tells whether
    // user name and service are filled in too.
    if (logsInAutomatically() && okButton->isEnabled())
        accept();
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

void LoginDialog::setPassword(const QString &password)
{
    _lePassword->setText(password);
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

// Leaving the connecting state comes first: it enables the frame before showAgain() sets the
// focus, and hides the busy bar before sizeHint() is asked. With a form height of 300 and a hint
// of 340 the dialog becomes 340 high.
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
    // QDialog::done() would hide the dialog, which is still needed to show the connecting state.
    setResult(result);
    emit accepted();
}

// While connecting, Escape or closing the window only signals the wish to cancel; the dialog stays
// as it is until finishConnecting() or showForm().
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
    // Without profiles there is no address to check. A user name of blanks counts as empty, while
    // a password of blanks is accepted as typed.
    const bool serviceValid = _profiles.isEmpty() || chosenProfile().has_value();
    okButton->setEnabled(!_connecting && serviceValid && !_leUsername->text().trimmed().isEmpty() &&
                         !_lePassword->text().isEmpty());
}

} // namespace kv
