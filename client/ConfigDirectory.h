#pragma once

#include <QString>

namespace kv {

// The per-user configuration directory: the first directory of Qt's
// application configuration location. Both log files live there.
QString configDirectory();

// Creates the directory if it is missing; false when that fails.
bool ensureConfigDirectory();

} // namespace kv
