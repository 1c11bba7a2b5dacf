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
}

void PasswordChangeFlow::demanded(const QString &old)
{
    qCDebug(lcApp) << "kv::MainWindow::on_changePassword";
    _old = old;
    _pending = true;
    if (!_dialog) {
        _dialog = new ChangePassword(_window);
        connect(_dialog, &QDialog::finished, this, &PasswordChangeFlow::answered);
    } else if (_dialog->isVisible()) {
        return; // a repeated demand while the dialog is open is answered by it
    }
    _dialog->prepare(old);
    _dialog->open();
}

void PasswordChangeFlow::answered(int result)
{
    if (result != QDialog::Accepted) {
        // Log Out: no loop back into the dialog, the login dialog instead.
        finish();
        emit logOutRequested();
        return;
    }
    if (!_dialog->passesPolicy()) {
        _dialog->focusFirstField();
        _dialog->open();
        return;
    }
    _session.changePassword(_dialog->currentPassword(), _dialog->newPassword());
}

void PasswordChangeFlow::changed()
{
    qCDebug(lcApp) << "kv::MainWindow::on_changedPassword";
    finish();
    // Confirmed after a change demanded at login as well: the user chose a
    // password and should know the service took it.
    _notices.show(NOTICE_CHANGED, QMessageBox::Information, tr("Password Changed"),
                  tr("Your password has been changed."));
}

void PasswordChangeFlow::failed(uint32_t what, const QString &text)
{
    if (what != code(MessageType::CHANGE_PW))
        return;
    // The box's answer asks again; a repeat while it is open is counted in it.
    _notices.show(NOTICE_FAILED, QMessageBox::Warning, tr("Failed"),
                  tr("Password change failed: %1").arg(text), QMessageBox::Ok,
                  [this](QMessageBox::StandardButton) {
                      if (_pending)
                          demanded(_old);
                  });
}

void PasswordChangeFlow::finish()
{
    if (_dialog)
        _dialog->deleteLater();
    _dialog = nullptr;
    _old.clear();
    _pending = false;
}

} // namespace kv
