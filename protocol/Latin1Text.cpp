/*
 * Scans the UTF-16 units; empty text passes, surrogates fail.
 */
#include "Latin1Text.h"

#include <algorithm>

namespace kv {

bool isLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xff; });
}

} // namespace kv
