#include "MemoryByteSource.h"
#include "MessageReceiver.h"
#include "Records.h"

#include <algorithm>
#include <cstdlib>

using namespace kv;

namespace {

// The handler of every type code: reads the fields that carry records.
class Sink
{
public:
    void handle(const Message &message)
    {
        for (const char *name : {"clusters", "users", "invites"}) {
            const SharedBytes_t bytes = message.getSharedBytes(name);
            decodeClusters(bytes);
            decodeClusterUsers(bytes);
        }
        if (const SharedBytes_t bytes = message.getSharedBytes("_")) {
            RecordReader reader(bytes->data(), uint32_t(bytes->size()));
            user_t user;
            decode(reader, user);
        }
        message.getString("data");
        message.getI32List("radios");
        message.getBlob("1");
    }
};

} // namespace

// Input: one byte that sets the size of each arrival (1 to 256 bytes), then the
// stream; the peer closes after the last byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t arrival = size_t(data[0]) + 1;
    MemoryByteSource source;
    MessageReceiver receiver(source);
    Sink sink;
    for (uint32_t code = 0; code < MESSAGE_TYPE_COUNT; ++code)
        receiver.setHandler(code, &sink, &Sink::handle);

    // A step with bytes available reads at least one of them, a step with a
    // buffered packet takes it out.
    for (size_t offset = 1; offset < size;) {
        const size_t length = std::min(arrival, size - offset);
        source.append(data + offset, length);
        offset += length;
        while (source.available() > 0 || receiver.hasBufferedPacket()) {
            if (receiver.receive() == ReceiveResult::ConnectionLost)
                std::abort();
        }
    }
    source.close();
    if (receiver.receive() != ReceiveResult::ConnectionLost)
        std::abort();
    return 0;
}
