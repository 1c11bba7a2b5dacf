#include "EmailCheck.h"

namespace kv {

namespace {

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One or more word characters, then optionally one dot and any word characters.
bool isLocalPart(const std::string &text, std::size_t end)
{
    if (end == 0 || !isWordChar(text[0]))
        return false;
    bool dotSeen = false;
    for (std::size_t i = 1; i < end; ++i) {
        if (text[i] == '.' && !dotSeen)
            dotSeen = true;
        else if (!isWordChar(text[i]))
            return false;
    }
    return true;
}

// Runs of one or more word characters joined by single dots, at least two runs.
bool isDomain(const std::string &text, std::size_t begin)
{
    std::size_t runLength = 0;
    std::size_t dots = 0;
    for (std::size_t i = begin; i < text.size(); ++i) {
        if (isWordChar(text[i])) {
            ++runLength;
        } else if (text[i] == '.' && runLength > 0) {
            ++dots;
            runLength = 0;
        } else {
            return false;
        }
    }
    return dots > 0 && runLength > 0;
}

} // namespace

bool isValidEmail(const std::string &address)
{
    const std::size_t at = address.find('@');
    if (at == std::string::npos)
        return false;
    return isLocalPart(address, at) && isDomain(address, at + 1);
}

} // namespace kv
