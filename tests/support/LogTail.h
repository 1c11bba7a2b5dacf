#pragma once

#include <QString>
#include <QStringList>

namespace kv::test {

// What a log file gained since this object was made.
class LogTail
{
public:
    explicit LogTail(const QString &path);

    // The new content, timestamps included.
    QByteArray content() const;
    // The texts of the new lines, without their "[date time] " prefix.
    QStringList texts() const;
    // Whether the texts include each of expected, in this order.
    bool containsInOrder(const QStringList &expected) const;

private:
    QString _path;
    qint64 _start = 0;
};

} // namespace kv::test
