#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kv {

// The lines of a text file: ended by LF, CR LF or a CR alone.
QList<QByteArray> fileLines(const QByteArray &bytes);

// One line of a text file as UTF-8 text; nothing, and the problem in words
// ("holds a NUL byte (byte 3)"), when it holds a NUL byte or is not valid UTF-8 (never replaced
// silently).
std::optional<QString> fileLineText(const QByteArray &line, QString &problem);

} // namespace kv
