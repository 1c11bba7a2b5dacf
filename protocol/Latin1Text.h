#pragma once

#include <QString>

namespace kv {

// Whether every character has a Latin-1 form. Passwords are keyed in that
// form, where any other character would turn into a question mark.
bool isLatin1(const QString &text);

} // namespace kv
