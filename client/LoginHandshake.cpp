/*
 * Holds the login's credentials and builds the AUTHENTICATE and CHANGE_PW messages from them.
 * setCredentials() comes first, beginLogin() starts each connection, and answerVersion() then
 * takes the challenge that buildPasswordChange() relies on. _lock guards all fields, but the slow
 * key derivation runs on copies outside it.
 */
#include "LoginHandshake.h"

#include "Latin1Text.h"
#include "LoginCrypto.h"
#include "MessageType.h"

#include <QMutexLocker>

namespace kv {

LoginHandshake::~LoginHandshake()
{
    forget();
}

void LoginHandshake::setCredentials(const QString &user, const QString &password)
{
    QMutexLocker locker(&_lock);
    const QString name = user.toLower();
    // Unchanged credentials keep the derived key, so logging in again skips the derivation. Names
    // are compared in lower case, so "Bob" and "bob" are the same user.
    if (name != _user || password != _password) {
        wipe(_password);
        wipe(_passwordKey);
    }
    _user = name;
    _password = password;
}

bool LoginHandshake::hasCredentials() const
{
    QMutexLocker locker(&_lock);
    return !_user.isEmpty() && !_password.isEmpty();
}

void LoginHandshake::forget()
{
    QMutexLocker locker(&_lock);
    wipe(_password);
    wipe(_passwordKey);
    wipePending();
    _user.clear();
}

void LoginHandshake::beginLogin()
{
    QMutexLocker locker(&_lock);
    // The credentials and their key stay for the new login; a password change not yet confirmed is
    // dropped with the old challenge.
    _challenge.clear();
    wipePending();
}

void LoginHandshake::wipePending()
{
    wipe(_pendingPassword);
    wipe(_pendingKey);
}

LoginHandshake::VersionVerdict LoginHandshake::answerVersion(const Message &version,
                                                             std::optional<Message> &authenticate)
{
    // All checks come before the challenge is stored, so a rejected VERSION leaves the held one as
    // it was.
    if (!version.hasU32("version") || !version.hasBlob("_"))
        return VersionVerdict::MissingFields;
    if (version.getU32("version") != PROTOCOL_VERSION)
        return VersionVerdict::OutOfDate;
    const BlobView blob = version.getBlob("_");
    // The copy below reads exactly CHALLENGE_SIZE bytes, so the length must be checked first.
    if (blob.length != CHALLENGE_SIZE)
        return VersionVerdict::BadChallenge;
    const QByteArray challenge(reinterpret_cast<const char *>(blob.data), CHALLENGE_SIZE);
    {
        QMutexLocker locker(&_lock);
        if (_challenge.isEmpty())
            _challenge = challenge;
    }
    authenticate = buildAuthenticate(challenge);
    return VersionVerdict::Accepted;
}

std::optional<Message> LoginHandshake::buildAuthenticate(const QByteArray &challenge)
{
    QString user;
    QString password;
    QByteArray key;
    {
        QMutexLocker locker(&_lock);
        user = _user;
        key = _passwordKey;
        // The password is copied only when the key still has to be derived from it.
        if (key.isEmpty())
            password = _password;
    }
    if (key.isEmpty()) {
        // Derived outside the lock: it takes a while, and requests need the lock.
        std::optional<QByteArray> derived = passwordKey(user, password);
        if (!derived) {
            wipe(password);
            return std::nullopt;
        }
        key = std::move(*derived);
        QMutexLocker locker(&_lock);
        // Another thread may have changed the credentials during the derivation. Storing the key
        // then would pair it with the wrong password, so it is kept only if both still match and
        // no other login stored one first.
        if (_passwordKey.isEmpty() && user == _user && password == _password)
            _passwordKey = key;
    }
    wipe(password);
    QByteArray proof = passwordProof(key, challenge);
    // This may share its buffer with _passwordKey; wipe() detaches first, so the stored key
    // survives.
    wipe(key);
    Message authenticate(code(MessageType::AUTHENTICATE));
    authenticate.setString("1", user.toLatin1().toStdString());
    authenticate.setBlob("1", proof.constData(), static_cast<uint32_t>(proof.size()));
    wipe(proof);
    return authenticate;
}

// Fills request only when it returns Built. A wrong old password is not detected here: its proof
// is built and sent like any other.
LoginHandshake::ChangeVerdict LoginHandshake::buildPasswordChange(const QString &oldPassword,
                                                                  const QString &newPassword,
                                                                  std::optional<Message> &request)
{
    QByteArray challenge;
    QString user;
    std::optional<QByteArray> oldKey;
    {
        QMutexLocker locker(&_lock);
        challenge = _challenge;
        user = _user;
        // The stored key belongs to the stored password, so it can stand in only when the old
        // password given is that one; otherwise a key is derived below.
        if (oldPassword == _password && !_passwordKey.isEmpty())
            oldKey = _passwordKey;
    }
    if (challenge.isEmpty())
        return ChangeVerdict::NoChallenge;
    if (!isLatin1(newPassword))
        return ChangeVerdict::NotLatin1;
    if (!oldKey)
        oldKey = passwordKey(user, oldPassword);
    std::optional<QByteArray> newKey = passwordKey(user, newPassword);
    ChangeVerdict verdict = ChangeVerdict::KeyFailed;
    if (oldKey && newKey) {
        QByteArray proof = passwordProof(*oldKey, challenge);
        request.emplace(code(MessageType::CHANGE_PW));
        request->setBlob("1", proof.constData(), static_cast<uint32_t>(proof.size()));
        request->setBlob("2", newKey->constData(), static_cast<uint32_t>(newKey->size()));
        wipe(proof);
        QMutexLocker locker(&_lock);
        // A second change before the answer replaces the first, so only the latest new password
        // can be confirmed.
        wipePending();
        _pendingPassword = newPassword;
        _pendingKey = *newKey;
        verdict = ChangeVerdict::Built;
    }
    // The copies shared with the stored key stay intact; these are wiped.
    if (oldKey)
        wipe(*oldKey);
    if (newKey)
        wipe(*newKey);
    return verdict;
}

QString LoginHandshake::answerPasswordChange(bool confirmed)
{
    QMutexLocker locker(&_lock);
    // A confirmation with no change pending must not replace the stored password with an empty
    // one.
    if (confirmed && !_pendingPassword.isEmpty()) {
        wipe(_password);
        wipe(_passwordKey);
        _password = std::move(_pendingPassword);
        _passwordKey = std::move(_pendingKey);
        // An empty _pendingPassword means that no change is pending, and a move alone does not
        // promise to leave it empty.
        _pendingPassword.clear();
        _pendingKey.clear();
    }
    return _password;
}

} // namespace kv
