#include "ItemStats.h"

#include <cstring>

using namespace kv;

// Input: an 8-byte arrival time, then datagrams, each a length byte followed
// by up to that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    int64_t receivedNs = 0;
    std::memcpy(&receivedNs, data, sizeof receivedNs);
    ItemStats stats;
    size_t at = 8;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        stats.add(reinterpret_cast<const char *>(data + at + 1), int64_t(length), receivedNs);
        at += 1 + length;
    }
    stats.lost();
    stats.latencyPercentile(0.5);
    stats.latencyMax();
    stats.summary();
    stats.toJson();
    return 0;
}
