#pragma once

#include "SessionState.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QWidget;

namespace kv {

class ChangePassword;
class NoticeGate;
class Session;

// The password change, both kinds: the one the service demands at login
// (Log Out instead of Cancel) and the user's own while logged in (File >
// Change Password…, Cancel cancels). The dialog, the request, the
// confirmation, and the dialog again after the service refused the change.
class PasswordChangeFlow : public QObject
{
    Q_OBJECT

public:
    PasswordChangeFlow(Session &session, NoticeGate &notices, QWidget *window);

    // Whether the user may change the password: the login has ended with a
    // verdict and the connection is up.
    static bool isAvailable(const SessionState &state);

    // old: the password the service names as current.
    void demanded(const QString &old);
    // The user's own change; nothing unless it is available.
    void requested();

signals:
    // The user chose Log Out over a new password the service demanded.
    void logOutRequested();
    // The service took the new password: from now on it is the user's.
    void passwordChanged(const QString &password);

private:
    void start();
    void answered(int result);
    void changed();
    void failed(uint32_t what, const QString &text);
    void finish();
    bool forced() const { return !_old.isEmpty(); }

    Session &_session;
    NoticeGate &_notices;
    QWidget *_window;
    QPointer<ChangePassword> _dialog;
    // The login password of a demanded change; empty for the user's own.
    QString _old;
    // The new password sent and not yet answered.
    QString _sent;
    // A change is under way and not yet confirmed.
    bool _pending = false;
};

} // namespace kv
