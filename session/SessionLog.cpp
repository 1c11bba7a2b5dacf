#include "SessionLog.h"

Q_LOGGING_CATEGORY(lcSession, "kv.session", QtInfoMsg)
