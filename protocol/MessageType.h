#pragma once

#include <cstdint>

namespace kv {

// Type codes of the service protocol.
enum class MessageType : uint32_t
{
    Invalid = 0,
    ACK = 1,
    FUCK_YOU = 2,
    FAILED = 3,
    VERSION = 4,
    AUTHENTICATE = 5,
    CHANGE_PW = 6,
    RESET_PW = 7,
    GOODBYE = 8,
    NO_CLUSTER = 9,
    JOIN_CLUSTER = 10,
    CLUSTER_INVITES = 11,
    CLUSTER_INVITES_ACT = 12,
    CLUSTER_LIST = 13,
    CLUSTER_NOT_FOUND = 14,
    CLUSTER_NOT_YOURS = 15,
    CLUSTER_FULL = 16,
    CLUSTER_RADIOS = 17,
    CLUSTER_USERS = 18,
    CLUSTER_USER_REMOVE = 19,
    CLUSTER_USER_UPDATE = 20,
    CLUSTER_USER_RADIOS = 21,
    CLUSTER_USER_RADIO_SEC = 22,
    TELEMETRY = 23,
    KEEPALIVE = 24,
    USER_EXISTS = 25,
    USER_JOIN_CLUSTER = 26,
    USER_ADD = 27,
    ADMIN = 28,
    ADMIN_GET_ALL_RADIOS = 29,
    ADMIN_RADIOS = 30,
    ADMIN_RADIO_EDIT = 31,
    ADMIN_RADIO_ADD = 32,
    ADMIN_RADIO_DEL = 33,
    ADMIN_RADIO_TEAM = 34,
    ADMIN_TEAM_LIST = 35,
    ADMIN_USERS = 36,
    ADMIN_USER_DEL = 37,
    ADMIN_USER_EDIT = 38,
    ADMIN_CM_STATUS = 39,
    ADMIN_CM_START_STOP = 40,
    ADMIN_CM_RENAME = 41,
    ADMIN_CM_ADD = 42,
    ADMIN_CM_REMOVE = 43,
};

// Number of type codes, also the size of the receiver's handler table.
constexpr uint32_t MESSAGE_TYPE_COUNT = 44;

constexpr uint32_t code(MessageType type)
{
    return static_cast<uint32_t>(type);
}

// The protocol name of a code below 44, an empty string otherwise.
const char *messageTypeName(uint32_t code);

// The "cmd" of a CLUSTER_USER_RADIO_SEC request and of its answer.
namespace RadioCommand {
constexpr int32_t ASSIGN = 30;
constexpr int32_t UNASSIGN = 44;
} // namespace RadioCommand

} // namespace kv
