/*
 * Decodes tagged binary records from a byte buffer. RecordReader moves through the bytes with a
 * bounds check on each read, and the decode() overloads use it to take a fixed part and then the
 * strings whose lengths it gave. decodeList() repeats this until the buffer is used up or a record
 * fails. Numbers here are little-endian, unlike those in a packet's header.
 */
#include "Records.h"

#include "ProtocolLog.h"

#include <QtGlobal>

#include <cstring>

namespace kv {

// The names are only marked for translation and come back untranslated; a level outside the range
// gives null.
const char *securityLevelName(int32_t level)
{
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("kv::SecurityLevel", "Normal"),
        QT_TRANSLATE_NOOP("kv::SecurityLevel", "Admin"),
        QT_TRANSLATE_NOOP("kv::SecurityLevel", "Supervisor"),
    };
    return level >= SecurityNormal && level <= SecuritySupervisor ? names[level] : nullptr;
}

bool RecordReader::peekTag(const char (&tag)[4]) const
{
    // Leaves the position alone, so the tag is still there to be read as the record's first four
    // bytes.
    return _remaining >= 4 && std::memcmp(_data, tag, 4) == 0;
}

bool RecordReader::readU8(uint8_t &value)
{
    // A read that does not fit changes neither the position nor value; the other reads keep to
    // this too.
    if (_remaining < 1)
        return false;
    value = _data[0];
    ++_data;
    --_remaining;
    return true;
}

bool RecordReader::readU32(uint32_t &value)
{
    if (_remaining < 4)
        return false;
    // The bytes 05 01 00 00 give 0x105, which is 261.
    value = uint32_t(_data[0]) | uint32_t(_data[1]) << 8 | uint32_t(_data[2]) << 16 |
            uint32_t(_data[3]) << 24;
    _data += 4;
    _remaining -= 4;
    return true;
}

bool RecordReader::readI32(int32_t &value)
{
    uint32_t bits = 0;
    if (!readU32(bits))
        return false;
    value = int32_t(bits);
    return true;
}

bool RecordReader::readBytes(uint32_t count, std::string &value)
{
    if (_remaining < count)
        return false;
    value.assign(reinterpret_cast<const char *>(_data), count);
    _data += count;
    _remaining -= count;
    return true;
}

namespace {

// The fixed part is known to fit when these run, so each read succeeds.
uint32_t takeU32(RecordReader &reader)
{
    uint32_t value = 0;
    reader.readU32(value);
    return value;
}

int32_t takeI32(RecordReader &reader)
{
    return int32_t(takeU32(reader));
}

uint8_t takeU8(RecordReader &reader)
{
    uint8_t value = 0;
    reader.readU8(value);
    return value;
}

// Computed in 64 bits so that lengths near 2^32 cannot wrap.
bool lengthAgrees(uint32_t total, uint32_t fixedSize, uint32_t first, uint32_t second = 0)
{
    // With a fixed size of 16, a name of 5 bytes needs a total of 21.
    return uint64_t(total) == uint64_t(fixedSize) + first + second;
}

// A null pointer gives an empty list. A bad record ends the decoding, as the start of the next one
// is then unknown, but the records before it are kept. Each success consumes at least the tag, so
// the loop comes to an end.
template <class Record> std::vector<Record> decodeList(const SharedBytes_t &bytes)
{
    std::vector<Record> records;
    if (!bytes)
        return records;
    RecordReader reader(bytes->data(), uint32_t(bytes->size()));
    while (reader.remaining() > 0) {
        Record record;
        if (!decode(reader, record)) {
            qCDebug(lcProtocol, "Failed to unserialize vector data.");
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

bool decode(RecordReader &reader, cluster_t &record)
{
    // Must come before the take calls, which ignore a failed read and would return 0.
    if (!reader.peekTag(CLUSTER_TAG) || reader.remaining() < CLUSTER_FIXED_SIZE)
        return false;
    // Steps over the tag, which has just been compared.
    takeU32(reader);
    const uint32_t total = takeU32(reader);
    const uint32_t nameLength = takeU32(reader);
    record.id = takeI32(reader);
    if (!reader.readBytes(nameLength, record.name)) {
        qCDebug(lcProtocol, "cluster_t unserialize: remaining() < name_length");
        return false;
    }
    // Checked after the strings are read, so on false the reader has moved and the record is
    // already filled.
    return lengthAgrees(total, CLUSTER_FIXED_SIZE, nameLength);
}

bool decode(RecordReader &reader, cluster_user_t &record)
{
    if (!reader.peekTag(CLUSTER_USER_TAG) || reader.remaining() < CLUSTER_USER_FIXED_SIZE)
        return false;
    takeU32(reader);
    const uint32_t total = takeU32(reader);
    const uint32_t nameLength = takeU32(reader);
    const uint32_t emailLength = takeU32(reader);
    record.opaque1 = takeI32(reader);
    record.opaque2 = takeI32(reader);
    record.userId = takeI32(reader);
    record.securityLevel = cluster_security_level(takeI32(reader));
    record.resetPending = takeI32(reader);
    // Subtracting avoids a sum that could wrap, and nameLength is known to fit by then. With 10
    // bytes left, a name of 6 and an e-mail of 5 fail, because 5 > 4.
    if (nameLength > reader.remaining() || emailLength > reader.remaining() - nameLength) {
        qCDebug(lcProtocol, "cluster_user_t unserialize: remaining() < name_length");
        return false;
    }
    reader.readBytes(nameLength, record.name);
    reader.readBytes(emailLength, record.email);
    return lengthAgrees(total, CLUSTER_USER_FIXED_SIZE, nameLength, emailLength);
}

bool decode(RecordReader &reader, user_t &record)
{
    if (!reader.peekTag(USER_TAG))
        return false;
    if (reader.remaining() < USER_FIXED_SIZE) {
        qCDebug(lcProtocol, "user_t unserialize: remaining() < fixed_size()");
        return false;
    }
    takeU32(reader);
    const uint32_t total = takeU32(reader);
    const uint32_t nameLength = takeU32(reader);
    const uint32_t emailLength = takeU32(reader);
    record.id = takeI32(reader);
    record.admin = takeU8(reader);
    record.opaqueFlag = takeU8(reader);
    // The second read checks against what the first has left, so the two lengths are never added.
    if (!reader.readBytes(nameLength, record.name) ||
        !reader.readBytes(emailLength, record.email)) {
        qCDebug(lcProtocol, "user_t unserialize: remaining < string");
        return false;
    }
    return lengthAgrees(total, USER_FIXED_SIZE, nameLength, emailLength);
}

ClusterVector_t decodeClusters(const SharedBytes_t &bytes)
{
    return decodeList<cluster_t>(bytes);
}

ClusterUserVector_t decodeClusterUsers(const SharedBytes_t &bytes)
{
    return decodeList<cluster_user_t>(bytes);
}

// Queued signals need their argument types registered, so call this before the first such
// connection is made.
void registerProtocolMetaTypes()
{
    qRegisterMetaType<MessagePtr>("kv::MessagePtr");
    qRegisterMetaType<Int32List_t>("kv::Int32List_t");
    qRegisterMetaType<RadioClusterVector_t>("kv::RadioClusterVector_t");
    qRegisterMetaType<cluster_t>("kv::cluster_t");
    qRegisterMetaType<radio_t>("kv::radio_t");
    qRegisterMetaType<ClusterVector_t>("kv::ClusterVector_t");
    qRegisterMetaType<UserVector_t>("kv::UserVector_t");
    qRegisterMetaType<user_t>("kv::user_t");
    qRegisterMetaType<ClusterUserVector_t>();
    qRegisterMetaType<cluster_security_level>("kv::cluster_security_level");
}

} // namespace kv
