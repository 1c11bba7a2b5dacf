/*
 * Keeps a message's fields in one sorted map per kind and turns them into a packet and back.
 * pack() sizes the packet with packedSize(), then writes header, records, padding and finally the
 * CRC; unpack() checks the CRC first and hands each record to storeField(). Both packing passes
 * walk the maps through forEachKind(), so size and content agree. Header and record numbers are
 * big-endian, unlike the elements of an int32 list.
 */
#include "Message.h"

#include "Crc32.h"
#include "ProtocolLog.h"
#include "SecureWipe.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kv {

namespace {

// Stands where a record's kind byte would, so no FieldKind may use this value.
constexpr uint8_t PADDING = 0xFF;
// One byte of kind, four of name length and four of value length.
constexpr uint32_t FIELD_RECORD_HEADER = 9;

void writeU16(uint8_t *out, uint16_t value)
{
    out[0] = uint8_t(value >> 8);
    out[1] = uint8_t(value);
}

void writeU32(uint8_t *out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

uint16_t readU16(const uint8_t *in)
{
    return uint16_t(in[0] << 8 | in[1]);
}

uint32_t readU32(const uint8_t *in)
{
    // Each byte is widened to unsigned before the shift; as an int, a first byte of 0x80 or more
    // would be shifted into the sign bit.
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
}

void copyBytes(uint8_t *out, const void *data, size_t length)
{
    // An empty vector's data() may be null, which memcpy does not allow even for a length of 0.
    if (length > 0)
        std::memcpy(out, data, length);
}

// Value length V and value bytes of each in-memory value type.
uint32_t valueLength(uint8_t)
{
    return 1;
}
uint32_t valueLength(int8_t)
{
    return 1;
}
uint32_t valueLength(uint16_t)
{
    return 2;
}
uint32_t valueLength(int16_t)
{
    return 2;
}
uint32_t valueLength(uint32_t)
{
    return 4;
}
uint32_t valueLength(int32_t)
{
    return 4;
}
uint32_t valueLength(const std::string &value)
{
    return uint32_t(value.size());
}
uint32_t valueLength(const std::vector<uint8_t> &value)
{
    return uint32_t(value.size());
}
uint32_t valueLength(const Int32List_t &value)
{
    return uint32_t(value.size() * 4);
}
uint32_t valueLength(const SharedBytes_t &value)
{
    // A null pointer is packed as a record with an empty value, so the field arrives as present,
    // with an empty vector instead of null.
    return value ? valueLength(*value) : 0;
}

void writeValue(uint8_t *out, uint8_t value)
{
    out[0] = value;
}
void writeValue(uint8_t *out, int8_t value)
{
    out[0] = uint8_t(value);
}
void writeValue(uint8_t *out, uint16_t value)
{
    writeU16(out, value);
}
void writeValue(uint8_t *out, int16_t value)
{
    writeU16(out, uint16_t(value));
}
void writeValue(uint8_t *out, uint32_t value)
{
    writeU32(out, value);
}
void writeValue(uint8_t *out, int32_t value)
{
    writeU32(out, uint32_t(value));
}
void writeValue(uint8_t *out, const std::string &value)
{
    copyBytes(out, value.data(), value.size());
}
void writeValue(uint8_t *out, const std::vector<uint8_t> &value)
{
    copyBytes(out, value.data(), value.size());
}
void writeValue(uint8_t *out, const SharedBytes_t &value)
{
    if (value)
        writeValue(out, *value);
}
// List elements are little-endian on the wire.
void writeValue(uint8_t *out, const Int32List_t &value)
{
    for (const int32_t element : value) {
        const auto bits = uint32_t(element);
        *out++ = uint8_t(bits);
        *out++ = uint8_t(bits >> 8);
        *out++ = uint8_t(bits >> 16);
        *out++ = uint8_t(bits >> 24);
    }
}

Int32List_t readInt32List(const uint8_t *in, uint32_t length)
{
    // storeField() passes only lengths that divide by 4, so the loop reads exactly length bytes.
    Int32List_t list(length / 4);
    for (int32_t &element : list) {
        element = int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                          uint32_t(in[3]) << 24);
        in += 4;
    }
    return list;
}

// A name that is not there gives zero, an empty value or a null pointer; only the matching has
// method tells that from a stored one.
template <class Map> typename Map::mapped_type valueOf(const Map &fields, const std::string &name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? typename Map::mapped_type() : it->second;
}

template <class Map> bool contains(const Map &fields, const std::string &name)
{
    return fields.find(name) != fields.end();
}

// Returns true in every case so that storeField() can chain it after a length check. When a packet
// repeats a name within one kind, the later record wins.
template <class Map, class Value> bool store(Map &fields, std::string &&name, Value &&value)
{
    fields.insert_or_assign(std::move(name), std::forward<Value>(value));
    return true;
}

} // namespace

Message::Message(uint32_t type) : _type(type) {}

void Message::setU8(const std::string &name, uint8_t value)
{
    _u8[name] = value;
}
uint8_t Message::getU8(const std::string &name) const
{
    return valueOf(_u8, name);
}
bool Message::hasU8(const std::string &name) const
{
    return contains(_u8, name);
}

void Message::setU16(const std::string &name, uint16_t value)
{
    _u16[name] = value;
}
uint16_t Message::getU16(const std::string &name) const
{
    return valueOf(_u16, name);
}
bool Message::hasU16(const std::string &name) const
{
    return contains(_u16, name);
}

void Message::setU32(const std::string &name, uint32_t value)
{
    _u32[name] = value;
}
uint32_t Message::getU32(const std::string &name) const
{
    return valueOf(_u32, name);
}
bool Message::hasU32(const std::string &name) const
{
    return contains(_u32, name);
}

void Message::setI8(const std::string &name, int8_t value)
{
    _i8[name] = value;
}
int8_t Message::getI8(const std::string &name) const
{
    return valueOf(_i8, name);
}
bool Message::hasI8(const std::string &name) const
{
    return contains(_i8, name);
}

void Message::setI16(const std::string &name, int16_t value)
{
    _i16[name] = value;
}
int16_t Message::getI16(const std::string &name) const
{
    return valueOf(_i16, name);
}
bool Message::hasI16(const std::string &name) const
{
    return contains(_i16, name);
}

void Message::setI32(const std::string &name, int32_t value)
{
    _i32[name] = value;
}
int32_t Message::getI32(const std::string &name) const
{
    return valueOf(_i32, name);
}
bool Message::hasI32(const std::string &name) const
{
    return contains(_i32, name);
}

void Message::setString(const std::string &name, const std::string &value)
{
    _string[name] = value;
}
void Message::setString(const std::string &name, const char *value)
{
    // Building a std::string from a null pointer is undefined, so null is stored as an empty
    // string.
    _string[name] = value ? value : "";
}
std::string Message::getString(const std::string &name) const
{
    return valueOf(_string, name);
}
bool Message::hasString(const std::string &name) const
{
    return contains(_string, name);
}

void Message::setBlob(const std::string &name, const void *data, uint32_t length)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Null data stores an empty blob, whatever length says; an earlier blob of that name is
    // replaced.
    _blob[name].assign(bytes, bytes + (bytes ? length : 0));
}
// Covers the Blob fields alone; String and SharedBytes values keep their bytes. The entries stay
// in place with their lengths, so hasBlob() still answers true.
void Message::wipeBlobs()
{
    for (auto &[name, bytes] : _blob)
        secureWipe(bytes.data(), bytes.size());
}
// The view points into the map's own vector, so setting the same blob again can leave it dangling.
// A missing name gives a null pointer and length 0, and an empty blob has length 0 as well: use
// hasBlob() to tell them apart.
BlobView Message::getBlob(const std::string &name) const
{
    const auto it = _blob.find(name);
    if (it == _blob.end())
        return {};
    return {it->second.data(), uint32_t(it->second.size())};
}
bool Message::hasBlob(const std::string &name) const
{
    return contains(_blob, name);
}

void Message::setI32List(const std::string &name, const Int32List_t &value)
{
    _i32List[name] = value;
}
Int32List_t Message::getI32List(const std::string &name) const
{
    return valueOf(_i32List, name);
}
bool Message::hasI32List(const std::string &name) const
{
    return contains(_i32List, name);
}

void Message::setSharedBytes(const std::string &name, SharedBytes_t value)
{
    _sharedBytes[name] = std::move(value);
}
SharedBytes_t Message::getSharedBytes(const std::string &name) const
{
    return valueOf(_sharedBytes, name);
}
bool Message::hasSharedBytes(const std::string &name) const
{
    return contains(_sharedBytes, name);
}

// A kind left out here would be neither counted nor written. Each map is sorted by name, so equal
// fields give equal packets in whatever order they were set. The maps are separate, so one name
// may occur under several kinds.
template <class Visitor> void Message::forEachKind(Visitor &&visit) const
{
    visit(FieldKind::U8, _u8);
    visit(FieldKind::U16, _u16);
    visit(FieldKind::U32, _u32);
    visit(FieldKind::I8, _i8);
    visit(FieldKind::I16, _i16);
    visit(FieldKind::I32, _i32);
    visit(FieldKind::String, _string);
    visit(FieldKind::I32List, _i32List);
    visit(FieldKind::SharedBytes, _sharedBytes);
    visit(FieldKind::Blob, _blob);
}

uint32_t Message::packedSize() const
{
    uint32_t size = MSG_MIN_SIZE;
    forEachKind([&size](FieldKind, const auto &fields) {
        for (const auto &[name, value] : fields)
            size += FIELD_RECORD_HEADER + uint32_t(name.size()) + valueLength(value);
    });
    // Rounds up to a multiple of 4. A single U8 field named "cmd" takes 20 + 9 + 3 + 1 = 33 bytes,
    // which becomes 36.
    return (size + 3) & ~uint32_t(3);
}

void PackedMessage::wipe()
{
    secureWipe(data.get(), size);
}

PackedMessage Message::pack() const
{
    PackedMessage packet;
    packet.size = packedSize();
    packet.data.reset(new uint8_t[packet.size]);
    uint8_t *const begin = packet.data.get();

    // Layout by offset: 0 the id, 8 the total length, 12 the CRC, 16 the type, 20 the first
    // record.
    std::memcpy(begin, MSG_HEADER_ID, sizeof MSG_HEADER_ID);
    writeU32(begin + 8, packet.size);
    writeU32(begin + 16, _type);
    uint8_t *out = begin + MSG_MIN_SIZE;
    forEachKind([&out](FieldKind kind, const auto &fields) {
        for (const auto &[name, value] : fields) {
            const uint32_t length = valueLength(value);
            out[0] = uint8_t(kind);
            writeU32(out + 1, uint32_t(name.size()));
            writeU32(out + 5, length);
            out += FIELD_RECORD_HEADER;
            copyBytes(out, name.data(), name.size());
            out += name.size();
            writeValue(out, value);
            out += length;
        }
    });
    // Fills the 0 to 3 bytes left by the rounding in packedSize(); new[] leaves them
    // uninitialised, and the CRC covers them.
    std::fill(out, begin + packet.size, PADDING);
    // Comes last because the CRC runs over type, records and padding, from offset 16 to the end.
    // The id and the length are outside it.
    writeU32(begin + MSG_HEADER_SIZE, crc32(begin + 16, packet.size - 16));
    return packet;
}

// The body begins with the CRC, followed by the type and the records. On false after the CRC
// check, the type and the records read so far remain in the message, so a caller should drop it.
bool Message::unpack(const uint8_t *body, uint32_t length)
{
    // CRC and type take 8 bytes; without this check the length - 4 and length - 8 below could
    // wrap.
    if (length < 8)
        return false;
    if (readU32(body) != crc32(body + 4, length - 4)) {
        qCDebug(lcProtocol, "CRC error");
        return false;
    }
    _type = readU32(body + 4);

    const uint8_t *in = body + 8;
    uint32_t remaining = length - 8;
    while (remaining > 0) {
        const uint8_t kind = *in++;
        --remaining;
        // The first padding byte ends the records, and the bytes after it are not looked at. A
        // packet whose records fill it exactly ends through the loop condition.
        if (kind == PADDING)
            return true;
        if (remaining < 4)
            return false;
        const uint32_t nameLength = readU32(in);
        in += 4;
        remaining -= 4;
        if (remaining < 4)
            return false;
        const uint32_t valueLength = readU32(in);
        in += 4;
        remaining -= 4;
        // Each length is compared with what remains and subtracted only once it fits. So remaining
        // cannot wrap, and a huge length such as 0xFFFFFFFF is refused before anything is
        // allocated for it.
        if (remaining < nameLength)
            return false;
        std::string name(reinterpret_cast<const char *>(in), nameLength);
        in += nameLength;
        remaining -= nameLength;
        if (remaining < valueLength)
            return false;
        if (!storeField(kind, std::move(name), in, valueLength))
            return false;
        in += valueLength;
        remaining -= valueLength;
    }
    return true;
}

// A fixed-width value shorter than its width is a format error.
bool Message::storeField(uint8_t kind, std::string &&name, const uint8_t *value, uint32_t length)
{
    // FieldKind has a fixed underlying type, so any byte may be cast to it; one that matches no
    // case falls out of the switch.
    switch (FieldKind(kind)) {
    case FieldKind::U8:
        // A longer value is accepted and its extra bytes are ignored: a U8 record of length 4
        // yields its first byte.
        return length >= 1 && store(_u8, std::move(name), value[0]);
    case FieldKind::I8:
        return length >= 1 && store(_i8, std::move(name), int8_t(value[0]));
    case FieldKind::U16:
        return length >= 2 && store(_u16, std::move(name), readU16(value));
    case FieldKind::I16:
        return length >= 2 && store(_i16, std::move(name), int16_t(readU16(value)));
    case FieldKind::U32:
        return length >= 4 && store(_u32, std::move(name), readU32(value));
    case FieldKind::I32:
        return length >= 4 && store(_i32, std::move(name), int32_t(readU32(value)));
    case FieldKind::String:
        return store(_string, std::move(name),
                     std::string(reinterpret_cast<const char *>(value), length));
    case FieldKind::Blob:
        return store(_blob, std::move(name), std::vector<uint8_t>(value, value + length));
    case FieldKind::SharedBytes:
        // Copies the bytes, since value points into the caller's packet buffer.
        return store(_sharedBytes, std::move(name),
                     std::make_shared<std::vector<uint8_t>>(value, value + length));
    case FieldKind::I32List:
        if (length % 4 != 0) {
            qCDebug(lcProtocol, "Invalid datalen unpacking int32 list");
            // The list is left out, but parsing goes on with the next record.
            return true;
        }
        return store(_i32List, std::move(name), readInt32List(value, length));
    }
    return true; // unknown kinds are skipped
}

} // namespace kv
