/*
 * Defines the logging category, with debug messages off by default.
 */
#include "RelayToolLog.h"

Q_LOGGING_CATEGORY(lcRelayTool, "kv.relaytool", QtInfoMsg)
