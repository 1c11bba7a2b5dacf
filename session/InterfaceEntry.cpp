#include "InterfaceEntry.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace kv {

QList<HostInterface> hostInterfaces()
{
    QList<HostInterface> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        HostInterface host;
        host.name = iface.humanReadableName();
        host.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            host.addresses.append(entry.ip());
        result.append(host);
    }
    return result;
}

QList<InterfaceEntry> usableInterfaces(const QList<HostInterface> &interfaces)
{
    QList<InterfaceEntry> result;
    for (const HostInterface &iface : interfaces) {
        if (iface.loopback)
            continue;
        for (const QHostAddress &address : iface.addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLinkLocal())
                continue;
            result.append({iface.name, address.toString()});
            break;
        }
    }
    return result;
}

QString interfaceText(const InterfaceEntry &entry)
{
    return QStringLiteral("%1 [%2]").arg(entry.name, entry.address);
}

} // namespace kv
