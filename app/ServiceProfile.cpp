#include "ServiceProfile.h"

#include "Session.h"

#include <QHostAddress>
#include <QUrl>

#include <algorithm>

namespace kv {

namespace {

std::optional<uint16_t> portOf(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // Digits only: no sign, no spaces.
    const bool digits =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    if (!ok || !digits || port == 0 || port > 65535)
        return std::nullopt;
    return uint16_t(port);
}

bool validHost(const QString &host)
{
    if (host.isEmpty() || host.contains(QLatin1Char(' ')))
        return false;
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

std::optional<ServiceProfile> parseServiceAddress(const QString &text)
{
    const QString address = text.trimmed();
    QString host = address;
    QString port;
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        host = address.mid(1, close - 1);
        const QString rest = address.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            port = rest.mid(1);
        }
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else if (address.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        host = address.left(colon);
        port = address.mid(colon + 1);
    } else if (address.contains(QLatin1Char(':')) &&
               QHostAddress(address).protocol() != QAbstractSocket::IPv6Protocol) {
        return std::nullopt;
    }
    if (!validHost(host))
        return std::nullopt;
    ServiceProfile profile;
    profile.host = host;
    profile.port = SessionConfig::SERVICE_PORT;
    if (!port.isNull()) {
        const std::optional<uint16_t> number = portOf(port);
        if (!number)
            return std::nullopt;
        profile.port = *number;
    }
    return profile;
}

QString serviceAddressText(const QString &host, uint16_t port)
{
    QUrl url;
    url.setHost(host);
    url.setPort(port);
    return url.authority();
}

} // namespace kv
