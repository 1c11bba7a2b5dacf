#include "Crc32.h"

#include <cryptopp/crc.h>

namespace kv {

uint32_t crc32(const uint8_t *data, size_t length)
{
    CryptoPP::CRC32 crc;
    crc.Update(data, length);
    CryptoPP::byte digest[CryptoPP::CRC32::DIGESTSIZE];
    crc.Final(digest);
    // The digest holds the value least significant byte first.
    return uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 |
           uint32_t(digest[3]) << 24;
}

} // namespace kv
