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

// The journal's priorities (syslog levels) that the relay's lines carry.
enum class LinePriority
{
    Error = 3,
    Warning = 4,
    Notice = 5,
    Info = 6,
};

// What ends the relay (a refused login or team, an out-of-date client) is an
// error; a drop's cause, a full team, the service's warnings and failing
// sends are warnings; failed connections, drops and the retries after them
// are notices; everything else is info.
LinePriority linePriority(const QString &text);

// True when the file descriptor is the journal's stream: JOURNAL_STREAM,
// which systemd sets to "DEVICE:INODE" of the stream it connects, names the
// file the descriptor is open on. An inherited JOURNAL_STREAM with output
// sent elsewhere is not trusted.
bool isJournalStream(const QProcessEnvironment &environment, int fd);

// One output line: to the journal, after its "<N>" priority prefix and
// without a time, which the journal adds itself; else after an ISO 8601
// time with offset. The text stays on its one line (lineSafe).
QString relayOutputLine(bool journal, const QDateTime &when, const QString &text);

// "<N>" for the journal, else nothing.
QString journalPrefix(bool journal, LinePriority priority);

} // namespace kv
