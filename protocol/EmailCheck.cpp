/*
 * Checks an e-mail address by splitting it at the first at sign and running one character loop
 * over each side. The local part needs only allowed characters, while the domain loop also tracks
 * label lengths and dots.
 */
#include "EmailCheck.h"

#include <cstring>

namespace kv {

namespace {

constexpr std::size_t LABEL_MAX_LENGTH = 63;

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isLocalChar(char c)
{
    // strchr also matches the terminating zero of its set, so a zero byte is ruled out first.
    return isLetterOrDigit(c) || (c != '\0' && std::strchr(".!#$%&'*+/=?^_`{|}~-", c));
}

bool isLocalPart(const std::string &text, std::size_t end)
{
    if (end == 0)
        return false;
    for (std::size_t i = 0; i < end; ++i) {
        if (!isLocalChar(text[i]))
            return false;
    }
    return true;
}

// Labels of letters, digits and hyphens, neither starting nor ending with a
// hyphen, at most LABEL_MAX_LENGTH long, joined by single dots; two at least.
bool isDomain(const std::string &text, std::size_t begin)
{
    std::size_t dots = 0;
    std::size_t labelLength = 0;
    char previous = '.';
    for (std::size_t i = begin; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            // An empty label or a trailing hyphen ends here: "a..b" and "a-.b" both fail.
            if (labelLength == 0 || previous == '-')
                return false;
            ++dots;
            labelLength = 0;
        } else if (isLetterOrDigit(c) || (c == '-' && labelLength > 0)) {
            if (++labelLength > LABEL_MAX_LENGTH)
                return false;
        } else {
            return false;
        }
        previous = c;
    }
    // The last label has no dot after it, so its end is checked here.
    return dots > 0 && labelLength > 0 && previous != '-';
}

} // namespace

bool isValidEmail(const std::string &address)
{
    if (address.size() > EMAIL_MAX_LENGTH)
        return false;
    const std::size_t at = address.find('@');
    if (at == std::string::npos)
        return false;
    // A second at sign fails, as no domain label allows one.
    return isLocalPart(address, at) && isDomain(address, at + 1);
}

} // namespace kv
