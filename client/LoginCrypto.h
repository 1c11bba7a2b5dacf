#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace kv {

constexpr uint32_t PROTOCOL_VERSION = 0x20000;
constexpr int CHALLENGE_SIZE = 32;
constexpr int PASSWORD_KEY_SIZE = 48;
constexpr uint32_t ARGON2_T_COST = 7;
constexpr uint32_t ARGON2_M_COST = 4096; // KiB
constexpr uint32_t ARGON2_PARALLELISM = 1;
constexpr int PROOF_SIZE = 32;

// Argon2id key of the password, salted with SHA-1 of the Latin-1 user name;
// nothing when the derivation fails. The caller lower-cases the user name.
std::optional<QByteArray> passwordKey(const QString &user, const QString &password);

// Zeroes and empties a buffer or text that held a secret.
void wipe(QByteArray &bytes);
void wipe(QString &text);

// HMAC-SHA256 keyed with the challenge over the password key.
QByteArray passwordProof(const QByteArray &key, const QByteArray &challenge);

} // namespace kv
