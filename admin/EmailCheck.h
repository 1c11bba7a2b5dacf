#pragma once

#include <string>

namespace kv {

// True when the whole text is an acceptable e-mail address: word characters
// ([A-Za-z0-9_]) with at most one dot before the at sign (not first), and a
// domain of two or more dot-separated runs of word characters. Runs in linear
// time and answers for any input.
bool isValidEmail(const std::string &address);

} // namespace kv
