#pragma once

#include "Message.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace kv {

// One JSON line per client message (decoded by the request's known fields),
// connect, disconnect and framing error. Secret blobs are logged by length.
class EventLog
{
public:
    // False when the file cannot be opened for writing.
    bool open(const QString &path);

    void connected(int connection, const QString &peer);
    void disconnected(int connection);
    void received(int connection, const Message &message);
    void error(int connection, const QString &text);

    // The decoded fields of a request, as written into its line.
    static QJsonArray fields(const Message &message);

private:
    void write(int connection, const char *event, QJsonObject line);

    QFile _file;
};

} // namespace kv
