#pragma once

#include <QMetaType>
#include <QSharedPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kv {

using Int32List_t = std::vector<int32_t>;
using SharedBytes_t = std::shared_ptr<std::vector<uint8_t>>;

// Wire codes of the field kinds.
enum class FieldKind : uint8_t
{
    U8 = 1,
    U16 = 2,
    U32 = 3,
    I8 = 16,
    I16 = 32,
    I32 = 48,
    I32List = 49,
    String = 64,
    Blob = 80,
    SharedBytes = 82,
};

// "~KVMSG@$", the first 8 bytes of every packet.
constexpr char MSG_HEADER_ID[8] = {'~', 'K', 'V', 'M', 'S', 'G', '@', '$'};
constexpr uint32_t MSG_HEADER_SIZE = 12;
constexpr uint32_t MSG_MIN_SIZE = 20;
constexpr uint32_t MSG_MAX_SIZE = 0x10000;

// A read-only view of a Blob field, valid while the message lives.
struct BlobView
{
    const uint8_t *data = nullptr;
    uint32_t length = 0;
};

// One packed packet, owned by the caller of Message::pack().
struct PackedMessage
{
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;

    // Zeroes the bytes (they may carry a proof or a key).
    void wipe();
};

// A protocol message: a type code and named fields of ten kinds.
class Message
{
public:
    explicit Message(uint32_t type = 0);

    uint32_t type() const { return _type; }

    void setU8(const std::string &name, uint8_t value);
    uint8_t getU8(const std::string &name) const;
    bool hasU8(const std::string &name) const;

    void setU16(const std::string &name, uint16_t value);
    uint16_t getU16(const std::string &name) const;
    bool hasU16(const std::string &name) const;

    void setU32(const std::string &name, uint32_t value);
    uint32_t getU32(const std::string &name) const;
    bool hasU32(const std::string &name) const;

    void setI8(const std::string &name, int8_t value);
    int8_t getI8(const std::string &name) const;
    bool hasI8(const std::string &name) const;

    void setI16(const std::string &name, int16_t value);
    int16_t getI16(const std::string &name) const;
    bool hasI16(const std::string &name) const;

    void setI32(const std::string &name, int32_t value);
    int32_t getI32(const std::string &name) const;
    bool hasI32(const std::string &name) const;

    void setString(const std::string &name, const std::string &value);
    void setString(const std::string &name, const char *value);
    std::string getString(const std::string &name) const;
    bool hasString(const std::string &name) const;

    // Copies length bytes from data into a buffer the message owns.
    void setBlob(const std::string &name, const void *data, uint32_t length);
    BlobView getBlob(const std::string &name) const;
    bool hasBlob(const std::string &name) const;
    // Zeroes every blob's bytes: blobs carry proofs and keys.
    void wipeBlobs();

    void setI32List(const std::string &name, const Int32List_t &value);
    Int32List_t getI32List(const std::string &name) const;
    bool hasI32List(const std::string &name) const;

    void setSharedBytes(const std::string &name, SharedBytes_t value);
    SharedBytes_t getSharedBytes(const std::string &name) const;
    bool hasSharedBytes(const std::string &name) const;

    // Total packet length that pack() produces, header and padding included.
    uint32_t packedSize() const;
    // Header, field records and 0xFF padding in one allocation.
    PackedMessage pack() const;
    // Parses a packet body (the bytes after the 12-byte header); false on any
    // format or CRC error.
    bool unpack(const uint8_t *body, uint32_t length);

private:
    // Calls visit(kind, fields) for every kind's map, in the order pack() writes them.
    template <class Visitor> void forEachKind(Visitor &&visit) const;
    // Stores one unpacked field record; false when its value is too short for its kind.
    bool storeField(uint8_t kind, std::string &&name, const uint8_t *value, uint32_t length);

    std::map<std::string, uint8_t> _u8;
    std::map<std::string, uint16_t> _u16;
    std::map<std::string, uint32_t> _u32;
    std::map<std::string, int8_t> _i8;
    std::map<std::string, int16_t> _i16;
    std::map<std::string, int32_t> _i32;
    std::map<std::string, std::string> _string;
    std::map<std::string, std::vector<uint8_t>> _blob;
    std::map<std::string, Int32List_t> _i32List;
    std::map<std::string, SharedBytes_t> _sharedBytes;
    uint32_t _type = 0;
};

using MessagePtr = QSharedPointer<Message>;

} // namespace kv

Q_DECLARE_METATYPE(kv::MessagePtr)
