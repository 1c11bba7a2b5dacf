#pragma once

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>

namespace kv {

// Where kv-relay keeps its state (its two logs, a settings file): the first
// folder of STATE_DIRECTORY, which systemd sets, else XDG_STATE_HOME/kv-relay,
// else ~/.local/state/kv-relay; on Windows %LOCALAPPDATA%\kv-relay. Empty when
// none can be named.
QString relayStateDirectory(const QProcessEnvironment &environment);

// One output line: plain under systemd (JOURNAL_STREAM set), where the
// journal stamps each line itself; else after an ISO 8601 time with offset.
QString relayOutputLine(const QProcessEnvironment &environment, const QDateTime &when,
                        const QString &text);

} // namespace kv
