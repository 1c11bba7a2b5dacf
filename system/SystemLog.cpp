/*
 * Defines the kv.system logging category, whose default threshold leaves debug messages out.
 */
#include "SystemLog.h"

Q_LOGGING_CATEGORY(lcSystem, "kv.system", QtInfoMsg)
