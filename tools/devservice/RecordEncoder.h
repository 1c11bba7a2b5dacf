#pragma once

#include "Records.h"

namespace kv {

// Append one record's encoding (little-endian integers, tag first) to out.
void encode(const cluster_t &record, std::vector<uint8_t> &out);
void encode(const cluster_user_t &record, std::vector<uint8_t> &out);
void encode(const user_t &record, std::vector<uint8_t> &out);

// The records back to back, as one SharedBytes value.
template <class Record> SharedBytes_t encodeList(const std::vector<Record> &records)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    for (const Record &record : records)
        encode(record, *bytes);
    return bytes;
}

} // namespace kv
