#pragma once

#include <QLoggingCategory>

// Debug lines of the headless relay.
Q_DECLARE_LOGGING_CATEGORY(lcRelayTool)
