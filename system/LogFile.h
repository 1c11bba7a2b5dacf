#pragma once

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QString>

#include <atomic>
#include <functional>

namespace kv {

// An append-only log of timestamped lines in the log directory,
// shared by the worker ("logwc.txt") and the telemetry sender ("log.txt").
// A file that would grow past MAX_SIZE is moved to "<name>.1" (replacing the
// one before) and started again. Not thread-safe: the owner serialises writes.
class LogFile
{
public:
    static constexpr qint64 MAX_SIZE = 1024 * 1024;
    // A repeated line is written once per interval, then as a count.
    static constexpr qint64 REPEAT_INTERVAL_MS = 10000;
    // Distinct repeated lines followed at once; further ones are written as they come.
    static constexpr int REPEAT_KINDS_LIMIT = 32;

    explicit LogFile(const QString &fileName);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens for appending; on failure writes the debug line "failed to open
    // log file" and later lines are lost.
    bool open();
    // Asks every log file of the process to close and open its file again
    // before its next line (after a rotation by another program). Safe from
    // any thread.
    static void reopenAll();
    // Writes the counts of repeated lines still held back, then closes.
    void close();
    bool isOpen() const { return _file.isOpen(); }
    QString filePath() const { return _path; }

    // Writes one line and flushes it.
    void write(const QString &text);
    // For lines that a fault can repeat without end: the first is written;
    // repeats within the repeat interval are counted and written as one line
    // "<text> ... repeated N times" once the interval is over.
    void writeRateLimited(const QString &text);

    // Milliseconds on a steady clock; tests give their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { _clock = std::move(clock); }

    // "[2024/3/7 9:5:12] text\n": local time, no leading zeros; the text
    // stays on its one line (lineSafe).
    static QString formatLine(const QDateTime &when, const QString &text);

private:
    struct Repeats
    {
        qint64 since = 0; // the last line written for this text, on the clock
        qint64 count = 0; // repeats held back since
    };

    void writeLine(const QString &text);
    void reopenIfAsked();
    // Writes the counts whose interval is over (every count with all) and
    // forgets texts that did not repeat within theirs.
    void writeRepeatCounts(bool all);
    void rotate();

    QString _path;            // empty without a configuration directory
    unsigned _generation = 0; // of reopenAll() when the file was opened
    QFile _file;
    qint64 _size = 0;
    Clock _clock;
    QHash<QString, Repeats> _repeats;
};

} // namespace kv
