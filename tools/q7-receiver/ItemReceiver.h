#pragma once

#include "ItemStats.h"
#include "Q7Config.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <optional>

namespace kv {

// Listens on one item's address and port and counts what arrives.
class ItemReceiver : public QObject
{
    Q_OBJECT

public:
    // The IPv4 address for an Address name: a dotted IPv4 address as it is,
    // else the first non-link-local IPv4 address of the interface of that
    // name (human-readable or system name).
    static std::optional<QHostAddress> resolveAddress(const QString &addressName);

    ItemReceiver(const Q7Item &item, const QHostAddress &address, QObject *parent = nullptr);

    // Binds the socket; on false, errorString() says why.
    bool bind();
    QString errorString() const { return _socket.errorString(); }
    // Reads every datagram waiting on the socket.
    void drain();

    const Q7Item &item() const { return _item; }
    const QHostAddress &address() const { return _address; }
    const ItemStats &stats() const { return _stats; }

private:
    Q7Item _item;
    QHostAddress _address;
    QUdpSocket _socket;
    ItemStats _stats;
};

} // namespace kv
