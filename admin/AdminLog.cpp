/*
 * Defines the kv.admin logging category with debug messages off by default.
 */
#include "AdminLog.h"

Q_LOGGING_CATEGORY(lcAdmin, "kv.admin", QtInfoMsg)
