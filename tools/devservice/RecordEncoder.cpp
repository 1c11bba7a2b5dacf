/*
 * Serialises records into the byte layout clients receive: tag, size, string lengths, fixed
 * fields, then the string bytes. The overloads append to the caller's buffer, so records can be
 * placed back to back.
 */
#include "RecordEncoder.h"

namespace kv {

namespace {

void putU32(std::vector<uint8_t> &out, uint32_t value)
{
    // Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void putI32(std::vector<uint8_t> &out, int32_t value)
{
    putU32(out, uint32_t(value));
}

void putTag(std::vector<uint8_t> &out, const char (&tag)[4])
{
    out.insert(out.end(), tag, tag + 4);
}

void putBytes(std::vector<uint8_t> &out, const std::string &bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

void encode(const cluster_t &record, std::vector<uint8_t> &out)
{
    putTag(out, CLUSTER_TAG);
    // Lengths are bytes, not characters, so a name with non-ASCII UTF-8 text counts more than it
    // shows. The size must agree with what is appended below.
    putU32(out, CLUSTER_FIXED_SIZE + uint32_t(record.name.size()));
    putU32(out, uint32_t(record.name.size()));
    putI32(out, record.id);
    putBytes(out, record.name);
}

void encode(const cluster_user_t &record, std::vector<uint8_t> &out)
{
    putTag(out, CLUSTER_USER_TAG);
    putU32(out, CLUSTER_USER_FIXED_SIZE + uint32_t(record.name.size() + record.email.size()));
    // The strings carry no terminator, so both lengths go ahead of them to mark where the name
    // ends and the e-mail begins.
    putU32(out, uint32_t(record.name.size()));
    putU32(out, uint32_t(record.email.size()));
    putI32(out, record.opaque1);
    putI32(out, record.opaque2);
    putI32(out, record.userId);
    putI32(out, record.securityLevel);
    putI32(out, record.resetPending);
    putBytes(out, record.name);
    putBytes(out, record.email);
}

void encode(const user_t &record, std::vector<uint8_t> &out)
{
    putTag(out, USER_TAG);
    putU32(out, USER_FIXED_SIZE + uint32_t(record.name.size() + record.email.size()));
    putU32(out, uint32_t(record.name.size()));
    putU32(out, uint32_t(record.email.size()));
    putI32(out, record.id);
    // The two flags take one byte each, unlike the four-byte integers before them.
    out.push_back(record.admin);
    out.push_back(record.opaqueFlag);
    putBytes(out, record.name);
    putBytes(out, record.email);
}

} // namespace kv
