#pragma once

#include "Message.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

namespace kv {

// The login's secrets and the messages made from them: the credentials, the
// password key derived once for them and reused by every login, the
// challenge of the connection's first VERSION (a public nonce, kept for the
// connection's life: a password change proves the current password with it,
// during the login or after), and the password change with the new password
// held until the service confirms it. Every secret is wiped once it is no
// longer needed. Any thread.
class LoginHandshake
{
public:
    enum class VersionVerdict
    {
        Accepted, // the challenge is taken; an AUTHENTICATE unless the key failed
        MissingFields,
        OutOfDate,
        BadChallenge,
    };

    enum class ChangeVerdict
    {
        Built,
        NoChallenge, // no VERSION on this connection yet
        NotLatin1,
        KeyFailed,
    };

    LoginHandshake() = default;
    ~LoginHandshake();
    LoginHandshake(const LoginHandshake &) = delete;
    LoginHandshake &operator=(const LoginHandshake &) = delete;

    // Keeps the user name lower-cased; a key of other credentials is wiped.
    void setCredentials(const QString &user, const QString &password);
    bool hasCredentials() const;
    // Wipes the password and its key (log-out).
    void forget();

    // A new connection starts a new login: the last one's challenge goes.
    void beginLogin();
    // Checks VERSION, keeps its challenge unless one is held, and builds the
    // AUTHENTICATE for this VERSION's own challenge.
    VersionVerdict answerVersion(const Message &version, std::optional<Message> &authenticate);
    // Builds CHANGE_PW: the proof of the old password for the held
    // challenge and the new password's key.
    ChangeVerdict buildPasswordChange(const QString &oldPassword, const QString &newPassword,
                                      std::optional<Message> &request);
    // The service's CHANGE_PW: a confirmation makes the new password the
    // stored one. Returns the stored password.
    QString answerPasswordChange(bool confirmed);

private:
    std::optional<Message> buildAuthenticate(const QByteArray &challenge);
    // The caller holds _lock.
    void wipePending();

    mutable QMutex _lock;
    QString _user;
    QString _password;
    // Derived from _user and _password at the first login, then reused.
    QByteArray _passwordKey;
    QByteArray _challenge;
    // A new password sent with CHANGE_PW and its key, stored once the
    // service confirms it.
    QString _pendingPassword;
    QByteArray _pendingKey;
};

} // namespace kv
