#include "Records.h"

#include <cstdlib>
#include <memory>

using namespace kv;

// Input: one record list value, decoded as each list type and as a single user_t.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MSG_MAX_SIZE)
        return 0;
    const auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + size);
    decodeClusters(bytes);
    decodeClusterUsers(bytes);

    RecordReader reader(bytes->data(), uint32_t(bytes->size()));
    user_t user;
    decode(reader, user);
    if (reader.remaining() > size)
        std::abort();
    return 0;
}
