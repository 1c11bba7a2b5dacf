#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace kv {

// One usable network interface: the name the system gives it and its IPv4
// address in dotted form.
struct InterfaceEntry
{
    QString name;
    QString address;
};

// What the interface list is built from: one host interface as data.
struct HostInterface
{
    QString name;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

// The host's interfaces, in the order the system gives them.
QList<HostInterface> hostInterfaces();

// Skips loopback interfaces; takes the first IPv4 address of each interface
// that is not link-local; interfaces without one are left out.
QList<InterfaceEntry> usableInterfaces(const QList<HostInterface> &interfaces);

// The text of the login dialog's combo box item: "name [address]".
QString interfaceText(const InterfaceEntry &entry);

} // namespace kv
