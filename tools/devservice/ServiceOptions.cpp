/*
 * Turns the command line into a ServiceOptions. One table describes each option with its name,
 * value placeholder, help text, default and a function that checks the value and stores it.
 * parseOptions registers the table with the Qt parser and then has the same rows take the values,
 * so a new option needs one row here and a field in the struct. The order of rows matters, as the
 * ones for --count and --flood-tick read what the one for --flood has stored.
 */
#include "ServiceOptions.h"
#include "OptionTable.h"
#include "ToolArguments.h"

#include "Message.h"
#include "TelemetryPayload.h"

#include <QCommandLineParser>

namespace kv {

namespace {

// Room left in a packet for the payload after the header and both fields.
constexpr int MAX_TELEMETRY_SIZE = int(MSG_MAX_SIZE) - 64;

// Shared by the --flood and --count rows, so a bad number in either gives the same message.
const QString FLOOD_NEEDS =
    QStringLiteral("--flood needs a rate of 0 or more and --count a number");

// Stores address and port only when both are valid; on failure options is untouched. The host must
// be a numeric address, since QHostAddress does not resolve names.
bool parseEndpoint(const QString &text, ServiceOptions &options)
{
    // The last colon separates the port, because an IPv6 address has colons of its own. For
    // "[::1]:13000" it is at index 5, the port is 13000 and the host "[::1]" loses its brackets to
    // become "::1".
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = text.mid(colon + 1).toUInt(&portOk);
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address(host);
    // A missing colon gives -1 and an empty host gives 0, so both are rejected. The port limit
    // keeps the cast to quint16 from wrapping, as 65536 would become 0.
    if (colon <= 0 || !portOk || port > 65535 || address.isNull())
        return false;
    options.address = address;
    options.port = quint16(port);
    return true;
}

// An int of at least floor, or nothing.
std::optional<int> intAtLeast(const QString &text, int floor)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt also reports failure for empty text and for numbers beyond the range of int.
    if (!ok || value < floor)
        return std::nullopt;
    return value;
}

using Row = OptionRow<ServiceOptions>;

// The service's options, in the order of --help; each row parses its value.
const OptionTable<ServiceOptions> &serviceOptionTable()
{
    // Built on the first call and shared afterwards. A row returns false with message set to
    // reject its value.
    static const OptionTable<ServiceOptions> table{
        {QStringLiteral("listen"), QStringLiteral("ADDR:PORT"),
         QStringLiteral("Address and port (port 0: any free one)."),
         QStringLiteral("127.0.0.1:13000"),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &message) {
             if (parseEndpoint(*value, options))
                 return true;
             message = QStringLiteral("--listen needs ADDR:PORT, got \"%1\"").arg(*value);
             return false;
         }},
        {QStringLiteral("seed"), QStringLiteral("FILE"),
         QStringLiteral("Seed file (default: the demo seed)."), QString(),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &) {
             // An empty path stands for the demo seed.
             options.seedPath = value.value_or(QString());
             return true;
         }},
        {QStringLiteral("telemetry-interval"), QStringLiteral("MS"),
         QStringLiteral("Telemetry period per radio."), QStringLiteral("1000"),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &message) {
             // The floor of 1 excludes a period of 0 ms.
             const std::optional<int> interval = intAtLeast(*value, 1);
             if (!interval) {
                 message =
                     QStringLiteral("--telemetry-interval needs a positive number of milliseconds");
                 return false;
             }
             options.telemetryIntervalMs = *interval;
             return true;
         }},
        {QStringLiteral("telemetry-size"), QStringLiteral("BYTES"),
         QStringLiteral("Telemetry packet size (16 or more)."), QStringLiteral("64"),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &message) {
             // The packet must hold at least the telemetry header and, at the upper end, still fit
             // into one protocol message with its fields.
             const std::optional<int> size = intAtLeast(*value, TELEMETRY_HEADER_SIZE);
             if (!size || *size > MAX_TELEMETRY_SIZE) {
                 message = QStringLiteral("--telemetry-size needs %1 to %2 bytes")
                               .arg(TELEMETRY_HEADER_SIZE)
                               .arg(MAX_TELEMETRY_SIZE);
                 return false;
             }
             options.telemetrySize = *size;
             return true;
         }},
        {QStringLiteral("silence"), QStringLiteral("RADIO:MS"),
         QStringLiteral("Radio RADIO falls silent MS after the start."), QString(),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &message) {
             if (!value)
                 return true;
             const QStringList parts = value->split(QLatin1Char(':'));
             // Both parts must be present and valid: "3:5000" silences radio 3 after 5000 ms,
             // while "3" or "3:5:1" leaves both values empty and is rejected. The radio starts at
             // 1 because 0 in silentRadio means none; the delay may be 0.
             const std::optional<int> radio =
                 parts.size() == 2 ? intAtLeast(parts.at(0), 1) : std::nullopt;
             const std::optional<int> after =
                 parts.size() == 2 ? intAtLeast(parts.at(1), 0) : std::nullopt;
             if (!radio || !after) {
                 message = QStringLiteral("--silence needs RADIO:MS, got \"%1\"").arg(*value);
                 return false;
             }
             options.silentRadio = *radio;
             options.silentAfterMs = *after;
             return true;
         }},
        {QStringLiteral("flood"), QStringLiteral("RATE"),
         QStringLiteral("Benchmark mode: messages per second, 0 for as fast as possible."),
         QString(),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &message) {
             // The presence of the option switches the mode, not its value, since a rate of 0 is
             // valid and means as fast as possible.
             options.flood = value.has_value();
             if (!value)
                 return true;
             bool ok = false;
             options.floodRate = value->toDouble(&ok);
             if (!ok || options.floodRate < 0) {
                 message = FLOOD_NEEDS;
                 return false;
             }
             return true;
         }},
        {QStringLiteral("count"), QStringLiteral("N"),
         QStringLiteral("Benchmark mode: messages to send."), QString(),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &message) {
             // Catches both halves of the pair, --flood without --count and --count without
             // --flood. It relies on options.flood, so this row must come after the one for
             // --flood.
             if (options.flood != value.has_value()) {
                 message = QStringLiteral("--flood and --count go together");
                 return false;
             }
             if (!value)
                 return true;
             // Read as a 64-bit number, so the count may exceed the range of int. A count of 0 is
             // accepted.
             bool ok = false;
             options.floodCount = value->toLongLong(&ok);
             if (!ok || options.floodCount < 0) {
                 message = FLOOD_NEEDS;
                 return false;
             }
             return true;
         }},
        {QStringLiteral("flood-tick"), QStringLiteral("MS"),
         QStringLiteral("Benchmark mode: write what is due every MS, 0 for each message on its "
                        "own."),
         QStringLiteral("10"),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &message) {
             // Without --flood the value is not looked at and floodTickMs keeps its initial value.
             if (!options.flood)
                 return true;
             // The floor is 0 here, unlike the telemetry interval, because 0 selects writing each
             // message on its own.
             const std::optional<int> tick = intAtLeast(*value, 0);
             if (!tick) {
                 message = QStringLiteral("--flood-tick needs 0 or more milliseconds");
                 return false;
             }
             options.floodTickMs = *tick;
             return true;
         }},
        {QStringLiteral("events"), QStringLiteral("FILE"),
         QStringLiteral("Write one JSON line per client event."), QString(),
         [](ServiceOptions &options, const std::optional<QString> &value, QString &) {
             options.eventsPath = value.value_or(QString());
             return true;
         }},
    };
    return table;
}

} // namespace

// Works in two passes: Qt first splits the arguments by the registered options, then the rows
// check and store the values. A request for help also ends with nothing returned, so the caller
// must look at help to tell it from an error.
std::optional<ServiceOptions> parseOptions(const QStringList &arguments, QString &message,
                                           bool &help)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development service: the server side of the protocol."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const OptionTable<ServiceOptions> &table = serviceOptionTable();
    addOptions(parser, table);
    if (!parseToolArguments(parser, helpOption, arguments, help, message))
        return std::nullopt;

    // Starts from the defaults of the struct. If a row rejects its value, the partly filled
    // options are dropped.
    ServiceOptions options;
    const auto valueOf = [&parser](const Row &row) { return commandLineValue(parser, row); };
    if (!takeOptions(table, valueOf, options, message))
        return std::nullopt;
    return options;
}

} // namespace kv
