/*
 * Turns a password into the answer to a login challenge. passwordKey() derives a slow key that can
 * be kept and reused, passwordProof() ties that key to one challenge, and wipe() clears the
 * secrets on the way.
 */
#include "LoginCrypto.h"

#include "SecureWipe.h"

#include <argon2.h>
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

namespace kv {

void wipe(QByteArray &bytes)
{
    // data() detaches: a copy shared with someone else stays theirs to wipe.
    if (!bytes.isEmpty())
        secureWipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString &text)
{
    if (!text.isEmpty())
        secureWipe(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

std::optional<QByteArray> passwordKey(const QString &user, const QString &password)
{
    const QByteArray name = user.toLatin1();
    CryptoPP::byte salt[CryptoPP::SHA1::DIGESTSIZE];
    // The digest gives 20 bytes of salt for a user name of any length, above Argon2's minimum of
    // 8.
    CryptoPP::SHA1().CalculateDigest(
        salt, reinterpret_cast<const CryptoPP::byte *>(name.constData()), size_t(name.size()));

    QByteArray secret = password.toLatin1();
    QByteArray key(PASSWORD_KEY_SIZE, '\0');
    const int rc =
        argon2id_hash_raw(ARGON2_T_COST, ARGON2_M_COST, ARGON2_PARALLELISM, secret.constData(),
                          size_t(secret.size()), salt, sizeof salt, key.data(), size_t(key.size()));
    // Wiped before the result is looked at, so that both outcomes clear it.
    wipe(secret);
    if (rc != ARGON2_OK) {
        wipe(key);
        return std::nullopt;
    }
    return key;
}

QByteArray passwordProof(const QByteArray &key, const QByteArray &challenge)
{
    // The challenge is the HMAC key and the password key is the message; swapped, they would give
    // a different proof.
    CryptoPP::HMAC<CryptoPP::SHA256> mac(
        reinterpret_cast<const CryptoPP::byte *>(challenge.constData()), size_t(challenge.size()));
    mac.Update(reinterpret_cast<const CryptoPP::byte *>(key.constData()), size_t(key.size()));
    QByteArray proof(PROOF_SIZE, '\0');
    mac.Final(reinterpret_cast<CryptoPP::byte *>(proof.data()));
    return proof;
}

} // namespace kv
