#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTextStream>

namespace kv {

// An append-only log of timestamped lines in the configuration directory,
// shared by the worker ("logwc.txt") and the telemetry sender ("log.txt").
// Not thread-safe: the owner serialises writes.
class LogFile
{
public:
    explicit LogFile(const QString &fileName);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens for appending; on failure writes the debug line "failed to open
    // log file" and later lines are lost.
    bool open();
    void close();
    bool isOpen() const { return _file.isOpen(); }
    QString filePath() const { return _file.fileName(); }

    // Writes one line and flushes it.
    void write(const QString &text);

    // "[2024/3/7 9:5:12] text\n": local time, no leading zeros.
    static QString formatLine(const QDateTime &when, const QString &text);

private:
    QFile _file;
    QTextStream _stream;
};

} // namespace kv
