#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QWidget;

namespace kv {

class ChangePassword;
class NoticeGate;
class Session;

// A password change the service demands: the dialog (Log Out instead of
// Cancel), the request, the confirmation, and the dialog again after the
// service refused the new password.
class PasswordChangeFlow : public QObject
{
    Q_OBJECT

public:
    PasswordChangeFlow(Session &session, NoticeGate &notices, QWidget *window);

    // old: the password the service names as current.
    void demanded(const QString &old);

signals:
    // The user chose Log Out over a new password.
    void logOutRequested();

private:
    void answered(int result);
    void changed();
    void failed(uint32_t what, const QString &text);
    void finish();

    Session &_session;
    NoticeGate &_notices;
    QWidget *_window;
    QPointer<ChangePassword> _dialog;
    QString _old;
    // A change is demanded and not yet confirmed.
    bool _pending = false;
};

} // namespace kv
