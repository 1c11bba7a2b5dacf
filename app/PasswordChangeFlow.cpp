#include "PasswordChangeFlow.h"

#include "AppLog.h"
#include "ChangePassword.h"
#include "MessageType.h"
#include "NoticeGate.h"
#include "Session.h"

#include <QMessageBox>

namespace kv {

namespace {

const QString NOTICE_FAILED = QStringLiteral("password change failed");
const QString NOTICE_CHANGED = QStringLiteral("password changed");

} // namespace

PasswordChangeFlow::PasswordChangeFlow(Session &session, NoticeGate &notices, QWidget *window)
    : QObject(window), _session(session), _notices(notices), _window(window)
{
    connect(&session, &Session::passwordChanged, this, &PasswordChangeFlow::changed);
    connect(&session, &Session::requestFailed, this, &PasswordChangeFlow::failed);
    // A session that ended takes its change with it.
    connect(&session, &Session::stateChanged, this, [this](const SessionState &state) {
        if (state.ended())
            finish();
    });
}

bool PasswordChangeFlow::isAvailable(const SessionState &state)
{
    switch (state.phase) {
    case SessionState::Phase::ChoosingTeam:
    case SessionState::Phase::Teamless:
    case SessionState::Phase::Joined:
        return true;
    default:
        return false;
    }
}

void PasswordChangeFlow::demanded(const QString &old)
{
    qCDebug(lcApp) << "kv::MainWindow::on_changePassword";
    _old = old;
    start();
}

void PasswordChangeFlow::requested()
{
    if (!isAvailable(_session.state()))
        return;
    _old.clear();
    start();
}

void PasswordChangeFlow::start()
{
    _pending = true;
    if (!_dialog) {
        _dialog = new ChangePassword(_window);
        connect(_dialog, &QDialog::finished, this, &PasswordChangeFlow::answered);
    } else if (_dialog->isVisible()) {
        return; // a repeated demand while the dialog is open is answered by it
    }
    _dialog->prepare(_old);
    _dialog->open();
}

void PasswordChangeFlow::answered(int result)
{
    if (result != QDialog::Accepted) {
        // Log Out: no loop back into the dialog, the login dialog instead.
        const bool logOut = forced();
        finish();
        if (logOut)
            emit logOutRequested();
        return;
    }
    // The connection dropped while the user typed: nothing would answer.
    if (!forced() && !isAvailable(_session.state())) {
        failed(code(MessageType::CHANGE_PW),
               tr("not connected to the service. Try again once the connection is back."));
        return;
    }
    _sent = _dialog->newPassword();
    _session.changePassword(_dialog->currentPassword(), _sent);
}

void PasswordChangeFlow::changed()
{
    qCDebug(lcApp) << "kv::MainWindow::on_changedPassword";
    const QString password = _sent;
    finish();
    // Confirmed after a change demanded at login as well: the user chose a
    // password and should know the service took it.
    _notices.show(NOTICE_CHANGED, QMessageBox::Information, tr("Password Changed"),
                  tr("Your password has been changed."));
    if (!password.isEmpty())
        emit passwordChanged(password);
}

void PasswordChangeFlow::failed(uint32_t what, const QString &text)
{
    if (what != code(MessageType::CHANGE_PW))
        return;
    _sent.clear();
    // The box's answer asks again, with what the user typed: a wrong current
    // password is corrected, or the change cancelled. A repeat while the box
    // is open is counted in it.
    _notices.show(NOTICE_FAILED, QMessageBox::Warning, tr("Failed"),
                  tr("Password change failed: %1").arg(text), QMessageBox::Ok,
                  [this](QMessageBox::StandardButton) {
                      if (!_pending || !_dialog || _dialog->isVisible())
                          return;
                      _dialog->focusFirstField();
                      _dialog->open();
                  });
}

void PasswordChangeFlow::finish()
{
    if (_dialog)
        _dialog->deleteLater();
    _dialog = nullptr;
    _old.clear();
    _sent.clear();
    _pending = false;
}

} // namespace kv
