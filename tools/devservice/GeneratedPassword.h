#pragma once

#include <QString>

namespace kv {

// A random first-login password of 12 characters with at least one lower-case
// letter, upper-case letter, digit and special character.
QString generatePassword();

} // namespace kv
