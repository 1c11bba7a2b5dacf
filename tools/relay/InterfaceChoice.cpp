/*
 * Settles a wanted text as one of three things, in this order: nothing, an IPv4 address, a name.
 * Text that parses as IPv4 is looked up as an address only, even if that fails. The default and
 * the names come from usableInterfaces(), while an address may also belong to a loopback interface
 * or be a further address of one.
 */
#include "InterfaceChoice.h"

#include <QStringList>

namespace kv {

namespace {

QString entryListText(const QList<InterfaceEntry> &entries)
{
    QStringList texts;
    for (const InterfaceEntry &entry : entries)
        texts << interfaceText(entry);
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral(", "));
}

// Takes the list by value, since the loopback flags are cleared here and the caller's list must
// keep them.
std::optional<InterfaceEntry> byAddress(QList<HostInterface> interfaces, const QHostAddress &wanted)
{
    // The list's own rule, with loopback interfaces admitted.
    for (HostInterface &iface : interfaces)
        iface.loopback = false;
    const QString address = wanted.toString();
    for (const InterfaceEntry &entry : usableInterfaces(interfaces))
        if (entry.address == address)
            return entry;
    // Reached when the list rule gave no entry with this address, as for an interface's second
    // one; the address then stands in as the name.
    for (const HostInterface &iface : interfaces)
        if (iface.addresses.contains(wanted))
            return InterfaceEntry{address, address};
    return std::nullopt;
}

} // namespace

std::optional<InterfaceEntry> chooseInterface(const QList<HostInterface> &interfaces,
                                              const QString &wanted, QString &reason)
{
    const QList<InterfaceEntry> entries = usableInterfaces(interfaces);
    if (wanted.isEmpty()) {
        if (entries.isEmpty()) {
            reason = QStringLiteral("no usable network interface; name one with --interface");
            return std::nullopt;
        }
        return entries.first();
    }
    const QHostAddress address(wanted);
    // Text such as "eth0" does not parse as an address and leaves the protocol unknown, so it goes
    // on to the names below.
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        if (std::optional<InterfaceEntry> entry = byAddress(interfaces, address))
            return entry;
        reason = QStringLiteral("no interface has the address %1").arg(wanted);
        return std::nullopt;
    }
    for (const InterfaceEntry &entry : entries)
        if (entry.name == wanted)
            return entry;
    reason = QStringLiteral("unknown interface \"%1\"; usable interfaces: %2")
                 .arg(wanted, entryListText(entries));
    return std::nullopt;
}

} // namespace kv
