/*
 * Defines the service's logging category; debug messages are off by default.
 */
#include "DevServiceLog.h"

Q_LOGGING_CATEGORY(lcDevService, "kv.devservice", QtInfoMsg)
