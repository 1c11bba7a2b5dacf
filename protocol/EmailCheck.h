#pragma once

#include <cstddef>
#include <string>

namespace kv {

// The longest address that counts as valid, in bytes.
constexpr std::size_t EMAIL_MAX_LENGTH = 254;

// True when the whole text is a valid e-mail address in the sense of the HTML
// standard's <input type=email>: a local part of one or more ASCII letters,
// digits and .!#$%&'*+/=?^_`{|}~- characters, an at sign, and a domain of two
// or more dot-separated labels of 1 to 63 ASCII letters, digits and inner
// hyphens; at most EMAIL_MAX_LENGTH bytes in all. Case is not significant. One
// pass over the text, no backtracking; false for anything else.
bool isValidEmail(const std::string &address);

} // namespace kv
