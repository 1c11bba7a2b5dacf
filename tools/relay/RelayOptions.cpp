#include "RelayOptions.h"
#include "OptionTable.h"
#include "PasswordFile.h"
#include "RelayConfigFile.h"
#include "ToolArguments.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cmath>

namespace kv {

namespace {

// A port number of 1 to 65535.
std::optional<uint16_t> portValue(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Why a host name cannot be one, in words; empty when it may be. A comment
// after the value, as in "host=127.0.0.1  # the service", is the usual cause.
QString hostProblem(const QString &host)
{
    if (host.contains(QLatin1Char('#')))
        return QStringLiteral("has a # in it; comments go on lines of their own");
    for (const QChar c : host) {
        if (c.isSpace())
            return QStringLiteral("has a space in it");
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("has a control character in it");
    }
    return QString();
}

using Row = OptionRow<RelayOptions>;
using Value = std::optional<QString>;

// What the rows need to know of the command line and the file.
struct OptionSources
{
    // Where a key's value came from: "--KEY", or the file's place and the key.
    std::function<QString(const QString &key)> where;
    // The --config file's path; empty without one.
    std::function<QString()> configPath;
};

// A row whose value must be a port number, defaultPort when not given.
Row portRow(const QString &name, const QString &argument, const QString &help, uint16_t defaultPort,
            uint16_t RelayOptions::*field)
{
    return {
        name, argument, help, QString(),
        [name, defaultPort, field](RelayOptions &options, const Value &value, QString &message) {
            const std::optional<uint16_t> port =
                portValue(value.value_or(QString::number(defaultPort)));
            if (!port) {
                message = QStringLiteral("--%1 needs a port number from 1 to 65535").arg(name);
                return false;
            }
            options.*field = *port;
            return true;
        }};
}

// A row whose value, if any, is kept as it is.
Row textRow(const QString &name, const QString &argument, const QString &help,
            QString RelayOptions::*field, const QString &fallback = QString())
{
    return {name, argument, help, QString(),
            [field, fallback](RelayOptions &options, const Value &value, QString &) {
                options.*field = value.value_or(fallback);
                return true;
            }};
}

// The options that the command line and the configuration file share, in
// the order of --help; the file's keys are their long names.
OptionTable<RelayOptions> relayOptionTable(const QProcessEnvironment &environment,
                                           const RelayDefaults &defaults,
                                           const OptionSources &sources)
{
    return {
        {QStringLiteral("host"), QStringLiteral("H"),
         QStringLiteral("Service host (default: %1).").arg(defaults.host), QString(),
         [defaults, sources](RelayOptions &options, const Value &value, QString &message) {
             options.host = value.value_or(defaults.host);
             if (options.host.isEmpty()) {
                 message = QStringLiteral("--host needs a host name");
                 return false;
             }
             const QString badHost = hostProblem(options.host);
             if (!badHost.isEmpty()) {
                 message = QStringLiteral("%1 \"%2\" %3")
                               .arg(sources.where(QStringLiteral("host")), options.host, badHost);
                 return false;
             }
             return true;
         }},
        portRow(QStringLiteral("port"), QStringLiteral("P"),
                QStringLiteral("Service port (default: %1).").arg(defaults.port), defaults.port,
                &RelayOptions::port),
        {QStringLiteral("user"), QStringLiteral("U"), QStringLiteral("User name (required)."),
         QString(),
         [](RelayOptions &options, const Value &value, QString &message) {
             options.user = value.value_or(QString());
             if (options.user.isEmpty()) {
                 message = QStringLiteral("--user is required");
                 return false;
             }
             return true;
         }},
        {QStringLiteral("password-file"), QStringLiteral("FILE"),
         QStringLiteral("File whose first line is the password (default: %1 from the "
                        "environment).")
             .arg(QLatin1String(PASSWORD_ENV)),
         QString(),
         [environment](RelayOptions &options, const Value &value, QString &message) {
             if (value) {
                 const std::optional<QString> password =
                     PasswordFile::read(*value, message, options.warnings);
                 if (!password)
                     return false;
                 options.password = *password;
             } else {
                 options.password = environment.value(QLatin1String(PASSWORD_ENV));
             }
             if (options.password.isEmpty()) {
                 message = QStringLiteral("no password: give --password-file FILE or set %1")
                               .arg(QLatin1String(PASSWORD_ENV));
                 return false;
             }
             return true;
         }},
        textRow(QStringLiteral("team"), QStringLiteral("ID|NAME"),
                QStringLiteral("Team to join, by id or name (default: the account's only team)."),
                &RelayOptions::team),
        textRow(QStringLiteral("interface"), QStringLiteral("NAME|IPv4"),
                QStringLiteral("Network interface, by name or IPv4 address (default: the first "
                               "usable one)."),
                &RelayOptions::interfaceName),
        portRow(QStringLiteral("udp-base-port"), QStringLiteral("N"),
                QStringLiteral("UDP base port: datagrams leave from it and go to base + serial "
                               "(default: %1).")
                    .arg(defaults.udpBasePort),
                defaults.udpBasePort, &RelayOptions::udpBasePort),
        {QStringLiteral("open-server"), QString(),
         QStringLiteral("Write the telemetry-server configuration and start the server at the "
                        "first join (default: off)."),
         QString(),
         [](RelayOptions &options, const Value &value, QString &message) {
             if (!value)
                 return true;
             if (*value != QLatin1String("true") && *value != QLatin1String("false")) {
                 message = QStringLiteral("open-server needs true or false");
                 return false;
             }
             options.openServer = *value == QLatin1String("true");
             return true;
         }},
        textRow(
            QStringLiteral("server-program"), QStringLiteral("PATH"),
            QStringLiteral("Telemetry-server program (default: %1).").arg(defaults.serverProgram),
            &RelayOptions::serverProgram, defaults.serverProgram),
        {QStringLiteral("stats"), QStringLiteral("S"),
         QStringLiteral("Print the traffic per radio every S seconds (default: off)."), QString(),
         [](RelayOptions &options, const Value &value, QString &message) {
             if (!value)
                 return true;
             bool ok = false;
             options.statsSeconds = value->toDouble(&ok);
             // A finite number: NaN passes every comparison.
             if (!ok || !std::isfinite(options.statsSeconds) ||
                 options.statsSeconds < RelayOptions::STATS_FLOOR_SECONDS ||
                 options.statsSeconds > RelayOptions::STATS_CAP_SECONDS) {
                 message =
                     QStringLiteral("--stats needs a number of seconds, at least %1 and at most %2")
                         .arg(RelayOptions::STATS_FLOOR_SECONDS)
                         .arg(RelayOptions::STATS_CAP_SECONDS);
                 return false;
             }
             return true;
         }},
        textRow(QStringLiteral("metrics-file"), QStringLiteral("FILE"),
                QStringLiteral("Keep the relay's state in FILE, in the Prometheus text format: "
                               "rewritten at each change and every --stats seconds, else every "
                               "%1 seconds; the final state at the end (default: none).")
                    .arg(DEFAULT_METRICS_INTERVAL_MS / 1000),
                &RelayOptions::metricsFile),
        {QStringLiteral("instance"), QStringLiteral("NAME"),
         QStringLiteral("The relay's name in the metrics, the label relay=\"NAME\" of every "
                        "series (default: the --config file's name without its extension, else "
                        "%1).")
             .arg(QLatin1String(DEFAULT_INSTANCE)),
         QString(),
         [sources](RelayOptions &options, const Value &value, QString &message) {
             const QString config = sources.configPath();
             options.instance =
                 value.value_or(config.isEmpty() ? QLatin1String(DEFAULT_INSTANCE)
                                                 : QFileInfo(config).completeBaseName());
             if (options.instance.isEmpty()) {
                 message = QStringLiteral("--instance needs a name");
                 return false;
             }
             return true;
         }},
    };
}

} // namespace

std::optional<RelayOptions> parseRelayOptions(const QStringList &arguments,
                                              const QProcessEnvironment &environment,
                                              const RelayDefaults &defaults, QString &message,
                                              bool &help)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Headless relay: logs in, joins a team and re-sends its telemetry as "
                       "UDP datagrams. The password is read from --password-file or from the "
                       "environment variable %1. Every option but --config may also be set in "
                       "the --config file, under its long name; the command line wins.")
            .arg(QLatin1String(PASSWORD_ENV)));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("INI file with options as KEY=VALUE."),
                                    QStringLiteral("FILE"));
    parser.addOption(config);
    std::optional<RelayConfigFile> file;
    OptionSources sources;
    sources.where = [&parser, &file](const QString &key) {
        return !parser.isSet(key) && file && file->contains(key)
                   ? QStringLiteral("%1: %2").arg(file->place(key), key)
                   : QStringLiteral("--%1").arg(key);
    };
    sources.configPath = [&parser, &config] {
        return parser.isSet(config) ? parser.value(config) : QString();
    };
    const OptionTable<RelayOptions> table = relayOptionTable(environment, defaults, sources);
    addOptions(parser, table);
    if (!parseToolArguments(parser, helpOption, arguments, help, message))
        return std::nullopt;

    // The command line wins over the file.
    if (parser.isSet(config)) {
        file = RelayConfigFile::read(parser.value(config), optionNames(table), message);
        if (!file)
            return std::nullopt;
    }
    const auto valueOf = [&](const Row &row) -> Value {
        if (const Value given = commandLineValue(parser, row))
            return given;
        if (file && file->contains(row.name))
            return file->value(row.name);
        return std::nullopt;
    };

    RelayOptions options;
    options.connectTimeoutMs = defaults.connectTimeoutMs;
    if (!takeOptions(table, valueOf, options, message))
        return std::nullopt;
    options.metricsIntervalMs =
        options.statsSeconds > 0 ? int(options.statsSeconds * 1000) : DEFAULT_METRICS_INTERVAL_MS;
    return options;
}

} // namespace kv
