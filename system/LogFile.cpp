/*
 * Appends timestamped lines to one size-limited file and folds quick repeats into counts. Both
 * write methods first put out the counts that are due, then go through writeLine, which reopens
 * the file if asked, rotates it when the line would not fit, and flushes. No timer runs, so a due
 * count waits for the next write or close. Call open() first, as writeLine drops lines while the
 * file is closed.
 */
#include "LogFile.h"

#include "ConfigDirectory.h"
#include "LineText.h"
#include "PrivateFile.h"
#include "SystemLog.h"

#include <chrono>

namespace kv {

namespace {

// Empty when there is no log directory, so that opening fails.
QString logPath(const QString &fileName)
{
    const QString dir = logDirectory();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Raised by reopenAll(); each file compares it with the one it opened at.
std::atomic<unsigned> reopenGeneration{0};

} // namespace

LogFile::LogFile(const QString &fileName) : _path(logPath(fileName)), _clock(steadyMilliseconds) {}

LogFile::~LogFile()
{
    close();
}

bool LogFile::open()
{
    if (_file.isOpen())
        return true;
    // The first run may log before anyone has created the directory.
    QString error;
    if (!ensureLogDirectory(&error) || !PrivateFile::openForAppend(_file, _path, error)) {
        qCDebug(lcSystem).noquote() << "failed to open log file:" << error;
        return false;
    }
    _generation = reopenGeneration.load();
    _size = _file.size();
    return true;
}

void LogFile::reopenAll()
{
    ++reopenGeneration;
}

void LogFile::reopenIfAsked()
{
    // Several requests between two lines cost one reopening, and a closed file stays closed.
    if (!_file.isOpen() || _generation == reopenGeneration.load())
        return;
    _file.close();
    open();
}

void LogFile::close()
{
    // Has to precede the close, or writeLine would drop the counts. They are reset to zero, so the
    // destructor's second close repeats nothing.
    writeRepeatCounts(true);
    _file.close();
}

void LogFile::write(const QString &text)
{
    writeRepeatCounts(false);
    writeLine(text);
}

void LogFile::writeRateLimited(const QString &text)
{
    writeRepeatCounts(false);
    // With A written at 0 and repeated at 3000 and 6000, a call at 10001 has just put out
    // "repeated 2 times" and reset the count; A is still found here and becomes repeat 1 of the
    // next interval.
    const auto it = _repeats.find(text);
    if (it != _repeats.end()) {
        ++it->count;
        return;
    }
    writeLine(text);
    if (_repeats.size() < REPEAT_KINDS_LIMIT)
        _repeats[text].since = _clock();
}

void LogFile::writeRepeatCounts(bool all)
{
    const qint64 now = _clock();
    for (auto it = _repeats.begin(); it != _repeats.end();) {
        if (!all && now - it->since <= REPEAT_INTERVAL_MS) {
            ++it;
            continue;
        }
        if (it->count == 0) {
            it = _repeats.erase(it);
            continue;
        }
        writeLine(QStringLiteral("%1 ... repeated %2 times").arg(it.key()).arg(it->count));
        it->count = 0;
        it->since = now;
        ++it;
    }
}

void LogFile::writeLine(const QString &text)
{
    reopenIfAsked();
    if (!_file.isOpen())
        return;
    const QByteArray line = formatLine(QDateTime::currentDateTime(), text).toUtf8();
    // Sizes are UTF-8 bytes: at 1048500 a line of 76 still fits and one of 77 rotates. An empty
    // file takes a line of whatever length, since rotating would gain nothing.
    if (_size > 0 && _size + line.size() > MAX_SIZE)
        rotate();
    if (_file.write(line) > 0)
        _size += line.size();
    _file.flush();
}

void LogFile::rotate()
{
    const QString previous = _path + QStringLiteral(".1");
    // Closed first, because an open descriptor would follow the renamed file; the old copy goes
    // next, because QFile::rename does not overwrite.
    _file.close();
    QFile::remove(previous);
    QFile::rename(_path, previous);
    open();
}

QString LogFile::formatLine(const QDateTime &when, const QString &text)
{
    const QDate date = when.date();
    const QTime time = when.time();
    // The text is filled in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("[%1/%2/%3 %4:%5:%6] %7\n")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second())
        .arg(lineSafe(text));
}

} // namespace kv
