#include "Crc32.h"
#include "Message.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kv;

// Input: one control byte, then a packet body. An odd control byte puts the
// right CRC into the body first, so that most inputs reach the field parser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > MSG_MAX_SIZE)
        return 0;
    std::vector<uint8_t> body(data + 1, data + size);
    if ((data[0] & 1) && body.size() >= 8) {
        const uint32_t crc = crc32(body.data() + 4, body.size() - 4);
        for (int i = 0; i < 4; ++i)
            body[size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    }

    Message message;
    if (!message.unpack(body.data(), uint32_t(body.size())))
        return 0;

    // What unpacks packs again, and that packet unpacks and packs to the same bytes.
    const PackedMessage packet = message.pack();
    Message again;
    if (!again.unpack(packet.data.get() + MSG_HEADER_SIZE, packet.size - MSG_HEADER_SIZE))
        std::abort();
    const PackedMessage repacked = again.pack();
    if (repacked.size != packet.size ||
        std::memcmp(repacked.data.get(), packet.data.get(), packet.size) != 0)
        std::abort();
    return 0;
}
