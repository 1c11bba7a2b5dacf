#include "ItemReceiver.h"

#include "ReceiverLog.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>

#include <chrono>

namespace kv {

namespace {

// Large enough to ride out bursts between two reads.
constexpr int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

bool isUsableIpv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol &&
           !address.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
}

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::optional<QHostAddress> ItemReceiver::resolveAddress(const QString &addressName)
{
    const QHostAddress literal(addressName);
    if (literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.humanReadableName() != addressName && interface.name() != addressName)
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (isUsableIpv4(entry.ip())) {
                qCDebug(lcQ7Receiver) << "interface" << addressName << "has" << entry.ip();
                return entry.ip();
            }
        }
    }
    return std::nullopt;
}

ItemReceiver::ItemReceiver(const Q7Item &item, const QHostAddress &address, QObject *parent)
    : QObject(parent), _item(item), _address(address)
{
    _socket.setProxy(QNetworkProxy::NoProxy); // a local listener; skips the system proxy look-up
    connect(&_socket, &QUdpSocket::readyRead, this, &ItemReceiver::drain);
}

bool ItemReceiver::bind()
{
    if (!_socket.bind(_address, _item.port, QAbstractSocket::DontShareAddress))
        return false;
    _socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, RECEIVE_BUFFER_BYTES);
    return true;
}

void ItemReceiver::drain()
{
    while (_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket.receiveDatagram();
        const QByteArray data = datagram.data();
        _stats.add(data.constData(), data.size(), nowNs());
    }
}

} // namespace kv
