#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kv {

struct ServiceOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 13000;
    QString seedPath; // empty: the shipped demo seed
    int telemetryIntervalMs = 1000;
    int telemetrySize = 64;
    // Radio silentRadio (0: none) sends nothing from silentAfterMs after the start.
    int32_t silentRadio = 0;
    int silentAfterMs = 0;
    bool flood = false;
    double floodRate = 0; // messages per second, 0: as fast as possible
    qint64 floodCount = 0;
    // What the flood writes at once: all that is due every floodTickMs, or,
    // at 0, each packet on its own at its due time.
    int floodTickMs = 10;
    QString eventsPath;
};

// The options of a command line (program name first). Nothing and the reason,
// or the help text with help set, when the service should not start.
std::optional<ServiceOptions> parseOptions(const QStringList &arguments, QString &message,
                                           bool &help);

} // namespace kv
