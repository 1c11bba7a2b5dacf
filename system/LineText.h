#pragma once

#include <QString>

namespace kv {

// Text from outside (the service, a file) made safe for a line-based
// output: a log line, the journal, a status line. Control characters
// become visible escapes (\n, \r, \t, \e, \xNN, \u2028), so the text can
// neither end its line, start a new one with a priority prefix of its own
// nor move a terminal's cursor. Everything else is kept as it is.
QString lineSafe(const QString &text);

} // namespace kv
