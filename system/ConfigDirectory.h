#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kv {

// The per-user configuration directory: the first directory of Qt's
// application configuration location, or the one a program set instead.
// The settings live there.
QString configDirectory();

// Puts the configuration and the logs into one directory elsewhere for the
// rest of the run (a service keeps its state in a folder of its own); call
// before any log file opens.
void setConfigDirectory(const QString &directory);

// Creates the directory 0700 if it is missing (see PrivateFile); false and
// the reason when that fails or the folder is another user's.
bool ensureConfigDirectory(QString *error = nullptr);

// The per-user state folder of that name: below XDG_STATE_HOME, else below
// ~/.local/state; on Windows below %LOCALAPPDATA%. Empty when none can be named.
QString stateDirectory(const QProcessEnvironment &environment, const QString &folder);

// Where both log files live: the directory a program set, else on Windows
// the configuration directory and elsewhere the application's state folder
// (below ~/.qttest/state in Qt's test mode).
QString logDirectory();

// Creates the log directory and its parents 0700 if missing; false and the
// reason when that fails or the folder is another user's.
bool ensureLogDirectory(QString *error = nullptr);

// Moves the logs that earlier versions kept in the configuration directory,
// each of fileNames with its rotated copy ".1", into the log directory,
// unless one of that name is there already. Nothing happens where the two
// directories are one.
void moveOldLogs(const QStringList &fileNames);

} // namespace kv
