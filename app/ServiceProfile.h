#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kv {

// A service the login dialog offers by name.
struct ServiceProfile
{
    QString name;
    QString host;
    uint16_t port = 0;

    bool operator==(const ServiceProfile &other) const
    {
        return name == other.name && host == other.host && port == other.port;
    }
};
using ServiceProfiles = QList<ServiceProfile>;

// An address as typed: "host", "host:port", "[IPv6]:port" or a bare IPv6
// address; without a port, the service's own. Nothing when the text names no
// valid host or a port outside 1 to 65535. The name stays empty.
std::optional<ServiceProfile> parseServiceAddress(const QString &text);

// "host:port", an IPv6 address in brackets.
QString serviceAddressText(const QString &host, uint16_t port);

} // namespace kv
