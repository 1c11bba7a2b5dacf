#include "EmailCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

using namespace kv;

// Input: any text. An accepted address keeps the shape every caller relies on
// (short, one at sign, a dot after it) and stays accepted in lower case.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (!isValidEmail(text))
        return 0;
    const std::size_t at = text.find('@');
    if (text.size() > EMAIL_MAX_LENGTH || at == 0 || text.find('@', at + 1) != std::string::npos ||
        text.find('.', at) == std::string::npos)
        std::abort();
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (!isValidEmail(lower))
        std::abort();
    return 0;
}
