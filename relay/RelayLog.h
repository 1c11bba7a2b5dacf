#pragma once

#include <QLoggingCategory>

// Debug lines of the relay room. Off by default below info level, since the
// sender writes one line per datagram; enable with
// QT_LOGGING_RULES="kv.relay.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcRelay)
