/*
 * Defines the relay's logging category, which passes info level and above by default.
 */
#include "RelayLog.h"

Q_LOGGING_CATEGORY(lcRelay, "kv.relay", QtInfoMsg)
