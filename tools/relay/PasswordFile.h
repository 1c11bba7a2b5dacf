#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// The password file of --password-file: its first line, without its line
// end (LF, CR LF or CR), refused when it holds a NUL byte, is not UTF-8 or
// ends in a space or tab. Read without blocking and up to MAX_SIZE, so a FIFO, a device or a
// huge file is refused rather than waited on or held in memory. A file that
// others may read, or a link to another user's file, is used with a warning.
struct PasswordFile
{
    static constexpr qint64 MAX_SIZE = 4096;

    static std::optional<QString> read(const QString &path, QString &error,
                                       QStringList &warnings);
};

} // namespace kv
