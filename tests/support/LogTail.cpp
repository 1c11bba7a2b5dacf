#include "LogTail.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kv::test {

LogTail::LogTail(const QString &path) : _path(path), _start(QFileInfo(path).size()) {}

QByteArray LogTail::content() const
{
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(_start))
        return {};
    return file.readAll();
}

QStringList LogTail::texts() const
{
    static const QRegularExpression prefix(QStringLiteral("^\\[\\d+/\\d+/\\d+ \\d+:\\d+:\\d+\\] "));
    QStringList result;
    for (const QString &line : QString::fromUtf8(content()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            result << QString(line).remove(prefix);
    }
    return result;
}

bool LogTail::containsInOrder(const QStringList &expected) const
{
    const QStringList lines = texts();
    qsizetype at = 0;
    for (const QString &text : expected) {
        at = lines.indexOf(text, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace kv::test
