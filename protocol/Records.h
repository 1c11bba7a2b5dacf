#pragma once

#include "Message.h"

#include <QMetaType>

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// A member's level in a team; records may carry values outside 0..2.
enum cluster_security_level : int32_t
{
    SecurityNormal = 0,
    SecurityAdmin = 1,
    SecuritySupervisor = 2,
};

// The level's name, "Normal", "Admin" or "Supervisor", marked for
// translation in the context "kv::SecurityLevel"; null for a level without
// a name.
const char *securityLevelName(int32_t level);

struct cluster_t
{
    int32_t id = 0;
    std::string name;
};

struct cluster_user_t
{
    int32_t opaque1 = 0;
    int32_t opaque2 = 0;
    int32_t userId = 0;
    cluster_security_level securityLevel = SecurityNormal;
    int32_t resetPending = 0;
    std::string name;
    std::string email;
};

struct user_t
{
    int32_t id = 0;
    std::string name;
    std::string email;
    uint8_t admin = 0;
    uint8_t opaqueFlag = 0;
};

struct radio_t
{
    int32_t serial = 0;
    std::string imei;
    std::string prefix;
    std::string suffix;
};

struct radio_cluster_t : radio_t
{
    std::string cluster;
};

using ClusterVector_t = std::vector<cluster_t>;
using ClusterUserVector_t = std::vector<cluster_user_t>;
using UserVector_t = std::vector<user_t>;
using RadioClusterVector_t = std::vector<radio_cluster_t>;

// Record tags, in wire byte order.
constexpr char CLUSTER_TAG[4] = {'C', 'L', '$', 'T'};
constexpr char CLUSTER_USER_TAG[4] = {'C', 'U', '$', 'R'};
constexpr char USER_TAG[4] = {'U', '$', '3', 'R'};
constexpr uint32_t CLUSTER_FIXED_SIZE = 16;
constexpr uint32_t CLUSTER_USER_FIXED_SIZE = 36;
constexpr uint32_t USER_FIXED_SIZE = 22;

// A read position over a byte buffer; never reads past its end.
class RecordReader
{
public:
    RecordReader(const uint8_t *data, uint32_t size) : _data(data), _remaining(size) {}

    uint32_t remaining() const { return _remaining; }
    // True when at least 4 bytes remain and they equal tag; does not advance.
    bool peekTag(const char (&tag)[4]) const;
    // Each read fails, without advancing, when too few bytes remain.
    bool readU8(uint8_t &value);
    bool readU32(uint32_t &value);
    bool readI32(int32_t &value);
    bool readBytes(uint32_t count, std::string &value);

private:
    const uint8_t *_data;
    uint32_t _remaining;
};

bool decode(RecordReader &reader, cluster_t &record);
bool decode(RecordReader &reader, cluster_user_t &record);
bool decode(RecordReader &reader, user_t &record);

// Decode back-to-back records; stop at the first bad one and keep the rest before it.
ClusterVector_t decodeClusters(const SharedBytes_t &bytes);
ClusterUserVector_t decodeClusterUsers(const SharedBytes_t &bytes);

// Registers the protocol's records, lists and MessagePtr with the meta-type system.
void registerProtocolMetaTypes();

} // namespace kv

Q_DECLARE_METATYPE(kv::cluster_security_level)
Q_DECLARE_METATYPE(kv::cluster_t)
Q_DECLARE_METATYPE(kv::cluster_user_t)
Q_DECLARE_METATYPE(kv::user_t)
Q_DECLARE_METATYPE(kv::radio_t)
Q_DECLARE_METATYPE(kv::radio_cluster_t)
Q_DECLARE_METATYPE(kv::Int32List_t)
Q_DECLARE_METATYPE(kv::ClusterVector_t)
Q_DECLARE_METATYPE(kv::ClusterUserVector_t)
Q_DECLARE_METATYPE(kv::UserVector_t)
Q_DECLARE_METATYPE(kv::RadioClusterVector_t)
