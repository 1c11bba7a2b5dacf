/*
 * Maps message type codes to their protocol names through a table indexed by the code.
 */
#include "MessageType.h"

namespace kv {

namespace {

// The order must follow the values of MessageType, since the position is the code. If a name were
// missing, those after it would shift and the last slot would be null; one too many does not
// compile.
constexpr const char *TYPE_NAMES[MESSAGE_TYPE_COUNT] = {
    "Invalid",
    "ACK",
    "FUCK_YOU",
    "FAILED",
    "VERSION",
    "AUTHENTICATE",
    "CHANGE_PW",
    "RESET_PW",
    "GOODBYE",
    "NO_CLUSTER",
    "JOIN_CLUSTER",
    "CLUSTER_INVITES",
    "CLUSTER_INVITES_ACT",
    "CLUSTER_LIST",
    "CLUSTER_NOT_FOUND",
    "CLUSTER_NOT_YOURS",
    "CLUSTER_FULL",
    "CLUSTER_RADIOS",
    "CLUSTER_USERS",
    "CLUSTER_USER_REMOVE",
    "CLUSTER_USER_UPDATE",
    "CLUSTER_USER_RADIOS",
    "CLUSTER_USER_RADIO_SEC",
    "TELEMETRY",
    "KEEPALIVE",
    "USER_EXISTS",
    "USER_JOIN_CLUSTER",
    "USER_ADD",
    "ADMIN",
    "ADMIN_GET_ALL_RADIOS",
    "ADMIN_RADIOS",
    "ADMIN_RADIO_EDIT",
    "ADMIN_RADIO_ADD",
    "ADMIN_RADIO_DEL",
    "ADMIN_RADIO_TEAM",
    "ADMIN_TEAM_LIST",
    "ADMIN_USERS",
    "ADMIN_USER_DEL",
    "ADMIN_USER_EDIT",
    "ADMIN_CM_STATUS",
    "ADMIN_CM_START_STOP",
    "ADMIN_CM_RENAME",
    "ADMIN_CM_ADD",
    "ADMIN_CM_REMOVE",
};

} // namespace

const char *messageTypeName(uint32_t code)
{
    return code < MESSAGE_TYPE_COUNT ? TYPE_NAMES[code] : "";
}

} // namespace kv
