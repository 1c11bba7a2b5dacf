#pragma once

#include <QIODevice>
#include <QString>
#include <QVector>

#include <cstdint>

namespace kv {

// One input item of a telemetry-server configuration.
struct Q7Item
{
    QString name;        // Item Name
    QString addressName; // Address name: an interface name or a dotted IPv4 address
    uint16_t port = 0;   // Address port
    qint64 line = 0;     // line of the Address element, for messages
};

struct Q7Config
{
    QVector<Q7Item> items;
    QString error; // "FILE:LINE: what is wrong"; empty when the file was read

    bool ok() const { return error.isEmpty(); }
};

// Reads the items of a configuration; fileName only names the file in errors.
Q7Config readQ7Config(QIODevice &device, const QString &fileName);

} // namespace kv
