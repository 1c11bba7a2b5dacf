/*
 * Defines the application's logging category; debug messages are off by default.
 */
#include "AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "kv.app", QtInfoMsg)
