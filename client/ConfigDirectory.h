#pragma once

#include <QString>

namespace kv {

// The per-user configuration directory: the first directory of Qt's
// application configuration location, or the one a program set instead.
// Both log files live there.
QString configDirectory();

// Puts the directory elsewhere for the rest of the run (a service keeps its
// state in a folder of its own); call before any log file opens.
void setConfigDirectory(const QString &directory);

// Creates the directory 0700 if it is missing (see PrivateFile); false and
// the reason when that fails or the folder is another user's.
bool ensureConfigDirectory(QString *error = nullptr);

} // namespace kv
