/*
 * Defines the category lcClient, with debug messages off by default.
 */
#include "ClientLog.h"

Q_LOGGING_CATEGORY(lcClient, "kv.client", QtInfoMsg)
