/*
 * Builds a random password from the system generator: one character per class, filler from all
 * classes, then a shuffle.
 */
#include "GeneratedPassword.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kv {

namespace {

constexpr int PASSWORD_LENGTH = 12;
// Look-alike characters (0 O 1 l I) are left out.
const char LOWER[] = "abcdefghijkmnopqrstuvwxyz";
const char UPPER[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
const char DIGITS[] = "23456789";
const char SPECIAL[] = "-_.!#%+=";

// N counts the literal's terminating zero, so for DIGITS N is 9 and the index runs from 0 to 7.
template <size_t N> char pick(const char (&set)[N])
{
    return set[QRandomGenerator::system()->bounded(int(N - 1))];
}

} // namespace

QString generatePassword()
{
    const QByteArray all = QByteArray(LOWER) + UPPER + DIGITS + SPECIAL;
    QByteArray chars;
    chars.append(pick(LOWER)).append(pick(UPPER)).append(pick(DIGITS)).append(pick(SPECIAL));
    while (chars.size() < PASSWORD_LENGTH)
        chars.append(all.at(QRandomGenerator::system()->bounded(int(all.size()))));
    // A Fisher-Yates shuffle; without it the first four positions would always reveal their
    // character class.
    for (int i = chars.size() - 1; i > 0; --i)
        std::swap(chars[i], chars[QRandomGenerator::system()->bounded(i + 1)]);
    const QString password = QString::fromLatin1(chars);
    chars.fill('\0');
    return password;
}

} // namespace kv
