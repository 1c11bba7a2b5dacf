/*
 * Appends timestamped lines to a file in the configuration directory. The path is fixed at
 * construction, so setConfigDirectory() has to come before that. open() attaches the stream, and
 * write() drops its text while none is attached.
 */
#include "LogFile.h"

#include "ClientLog.h"
#include "ConfigDirectory.h"

namespace kv {

namespace {

// Empty when there is no configuration directory, so that opening fails.
QString logPath(const QString &fileName)
{
    const QString dir = configDirectory();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

} // namespace

LogFile::LogFile(const QString &fileName) : _file(logPath(fileName)) {}

LogFile::~LogFile()
{
    close();
}

bool LogFile::open()
{
    if (_file.isOpen())
        return true;
    // The first run may log before anyone has created the directory.
    ensureConfigDirectory();
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCDebug(lcClient) << "failed to open log file";
        return false;
    }
    _stream.setDevice(&_file);
    return true;
}

void LogFile::close()
{
    // Detaching first flushes the stream while the file is still open, and the null device makes
    // later writes return early.
    _stream.setDevice(nullptr);
    _file.close();
}

void LogFile::write(const QString &text)
{
    if (!_stream.device())
        return;
    _stream << formatLine(QDateTime::currentDateTime(), text);
    _stream.flush();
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
        .arg(text);
}

} // namespace kv
