/*
 * Wipes a caller's buffer through Crypto++, doing nothing for a null pointer or zero size.
 */
#include "SecureWipe.h"

#include <cryptopp/misc.h>

namespace kv {

void secureWipe(void *data, size_t size)
{
    if (data && size > 0)
        CryptoPP::SecureWipeBuffer(static_cast<CryptoPP::byte *>(data), size);
}

} // namespace kv
