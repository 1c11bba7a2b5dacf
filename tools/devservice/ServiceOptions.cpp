#include "ServiceOptions.h"
#include "ToolArguments.h"

#include "Message.h"
#include "TelemetryPayload.h"

#include <QCommandLineParser>

namespace kv {

namespace {

// Room left in a packet for the payload after the header and both fields.
constexpr int MAX_TELEMETRY_SIZE = int(MSG_MAX_SIZE) - 64;

bool parseEndpoint(const QString &text, ServiceOptions &options)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = text.mid(colon + 1).toUInt(&portOk);
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address(host);
    if (colon <= 0 || !portOk || port > 65535 || address.isNull())
        return false;
    options.address = address;
    options.port = quint16(port);
    return true;
}

} // namespace

std::optional<ServiceOptions> parseOptions(const QStringList &arguments, QString &message,
                                           bool &help)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development service: the server side of the protocol."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port (port 0: any free one)."),
                                    QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:13000"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed file (default: the demo seed)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption interval(QStringLiteral("telemetry-interval"),
                                      QStringLiteral("Telemetry period per radio."),
                                      QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption size(QStringLiteral("telemetry-size"),
                                  QStringLiteral("Telemetry packet size (16 or more)."),
                                  QStringLiteral("BYTES"), QStringLiteral("64"));
    const QCommandLineOption flood(QStringLiteral("flood"),
                                   QStringLiteral("Benchmark mode: messages per second, 0 for "
                                                  "as fast as possible."),
                                   QStringLiteral("RATE"));
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("Benchmark mode: messages to send."),
                                   QStringLiteral("N"));
    const QCommandLineOption floodTick(
        QStringLiteral("flood-tick"),
        QStringLiteral("Benchmark mode: write what is due every MS, 0 for each message on its "
                       "own."),
        QStringLiteral("MS"), QStringLiteral("10"));
    const QCommandLineOption silence(QStringLiteral("silence"),
                                     QStringLiteral("Radio RADIO falls silent MS after the start."),
                                     QStringLiteral("RADIO:MS"));
    const QCommandLineOption events(QStringLiteral("events"),
                                    QStringLiteral("Write one JSON line per client event."),
                                    QStringLiteral("FILE"));
    parser.addOptions({listen, seed, interval, size, silence, flood, count, floodTick, events});

    if (!parseToolArguments(parser, helpOption, arguments, help, message))
        return std::nullopt;

    ServiceOptions options;
    bool ok = true;
    if (!parseEndpoint(parser.value(listen), options)) {
        message = QStringLiteral("--listen needs ADDR:PORT, got \"%1\"").arg(parser.value(listen));
        return std::nullopt;
    }
    options.seedPath = parser.value(seed);
    options.eventsPath = parser.value(events);
    options.telemetryIntervalMs = parser.value(interval).toInt(&ok);
    if (!ok || options.telemetryIntervalMs <= 0) {
        message = QStringLiteral("--telemetry-interval needs a positive number of milliseconds");
        return std::nullopt;
    }
    options.telemetrySize = parser.value(size).toInt(&ok);
    if (!ok || options.telemetrySize < TELEMETRY_HEADER_SIZE ||
        options.telemetrySize > MAX_TELEMETRY_SIZE) {
        message = QStringLiteral("--telemetry-size needs %1 to %2 bytes")
                      .arg(TELEMETRY_HEADER_SIZE)
                      .arg(MAX_TELEMETRY_SIZE);
        return std::nullopt;
    }
    if (parser.isSet(silence)) {
        const QStringList parts = parser.value(silence).split(QLatin1Char(':'));
        bool radioOk = false;
        if (parts.size() == 2) {
            options.silentRadio = parts.at(0).toInt(&radioOk);
            options.silentAfterMs = parts.at(1).toInt(&ok);
        }
        if (!radioOk || !ok || options.silentRadio <= 0 || options.silentAfterMs < 0) {
            message =
                QStringLiteral("--silence needs RADIO:MS, got \"%1\"").arg(parser.value(silence));
            return std::nullopt;
        }
    }
    options.flood = parser.isSet(flood);
    if (options.flood != parser.isSet(count)) {
        message = QStringLiteral("--flood and --count go together");
        return std::nullopt;
    }
    if (options.flood) {
        options.floodRate = parser.value(flood).toDouble(&ok);
        bool countOk = false;
        options.floodCount = parser.value(count).toLongLong(&countOk);
        if (!ok || !countOk || options.floodRate < 0 || options.floodCount < 0) {
            message = QStringLiteral("--flood needs a rate of 0 or more and --count a number");
            return std::nullopt;
        }
        options.floodTickMs = parser.value(floodTick).toInt(&ok);
        if (!ok || options.floodTickMs < 0) {
            message = QStringLiteral("--flood-tick needs 0 or more milliseconds");
            return std::nullopt;
        }
    }
    return options;
}

} // namespace kv
