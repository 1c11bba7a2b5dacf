/*
 * Defines the protocol logging category; its debug messages are off by default.
 */
#include "ProtocolLog.h"

Q_LOGGING_CATEGORY(lcProtocol, "kv.protocol", QtInfoMsg)
