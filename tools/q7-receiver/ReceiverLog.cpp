#include "ReceiverLog.h"

Q_LOGGING_CATEGORY(lcQ7Receiver, "kv.q7receiver", QtInfoMsg)
