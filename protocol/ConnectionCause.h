#pragma once

#include <QMetaType>

namespace kv {

// Why a connection to the service could not be made or came to an end, as
// the socket and the worker found it; the front-ends put it in words.
enum class ConnectionCause
{
    NameNotFound, // the service's host name did not resolve
    Refused,      // nothing listens at the address
    TimedOut,     // no answer within the connect time-out
    Unreachable,  // the host or its network cannot be reached
    Closed,       // the service closed the connection
    NoAnswer,     // the connection stayed open, the keepalives unanswered
    Garbled,      // the service sent what this client cannot read
    SendFailed,   // requests could no longer be sent
    SocketFailed, // the system's socket calls failed
};

} // namespace kv

Q_DECLARE_METATYPE(kv::ConnectionCause)
