#include "RelayOptions.h"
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
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Service host (default: %1).").arg(defaults.host),
                                  QStringLiteral("H"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Service port (default: %1).").arg(defaults.port),
                                  QStringLiteral("P"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name (required)."),
                                  QStringLiteral("U"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("File whose first line is the password (default: %1 from the "
                       "environment).")
            .arg(QLatin1String(PASSWORD_ENV)),
        QStringLiteral("FILE"));
    const QCommandLineOption team(QStringLiteral("team"),
                                  QStringLiteral("Team to join, by id or name (default: the "
                                                 "account's only team)."),
                                  QStringLiteral("ID|NAME"));
    const QCommandLineOption interfaceOption(
        QStringLiteral("interface"),
        QStringLiteral("Network interface, by name or IPv4 address (default: the first usable "
                       "one)."),
        QStringLiteral("NAME|IPv4"));
    const QCommandLineOption udpBase(
        QStringLiteral("udp-base-port"),
        QStringLiteral("UDP base port: datagrams leave from it and go to base + serial "
                       "(default: %1).")
            .arg(defaults.udpBasePort),
        QStringLiteral("N"));
    const QCommandLineOption openServer(QStringLiteral("open-server"),
                                        QStringLiteral("Write the telemetry-server configuration "
                                                       "and start the server at the first join "
                                                       "(default: off)."));
    const QCommandLineOption serverProgram(
        QStringLiteral("server-program"),
        QStringLiteral("Telemetry-server program (default: %1).").arg(defaults.serverProgram),
        QStringLiteral("PATH"));
    const QCommandLineOption stats(QStringLiteral("stats"),
                                   QStringLiteral("Print the traffic per radio every S seconds "
                                                  "(default: off)."),
                                   QStringLiteral("S"));
    const QCommandLineOption metricsFile(
        QStringLiteral("metrics-file"),
        QStringLiteral("Keep the relay's state in FILE, in the Prometheus text format: "
                       "rewritten at each change and every --stats seconds, else every %1 "
                       "seconds; the final state at the end (default: none).")
            .arg(DEFAULT_METRICS_INTERVAL_MS / 1000),
        QStringLiteral("FILE"));
    const QCommandLineOption instance(
        QStringLiteral("instance"),
        QStringLiteral("The relay's name in the metrics, the label relay=\"NAME\" of every "
                       "series (default: the --config file's name without its extension, else "
                       "%1).")
            .arg(QLatin1String(DEFAULT_INSTANCE)),
        QStringLiteral("NAME"));
    // Every option but --config may also be a key of the configuration file.
    const QList<QCommandLineOption> fileOptions{
        host,    port,       user,          passwordFile, team,        interfaceOption,
        udpBase, openServer, serverProgram, stats,        metricsFile, instance};
    parser.addOption(config);
    parser.addOptions(fileOptions);

    if (!parseToolArguments(parser, helpOption, arguments, help, message))
        return std::nullopt;

    // The file's keys are the long option names; the command line wins.
    std::optional<RelayConfigFile> file;
    if (parser.isSet(config)) {
        QStringList settable;
        for (const QCommandLineOption &option : fileOptions)
            settable.append(option.names().first());
        file = RelayConfigFile::read(parser.value(config), settable, message);
        if (!file)
            return std::nullopt;
    }
    const auto isGiven = [&](const QCommandLineOption &option) {
        return parser.isSet(option) || (file && file->contains(option.names().first()));
    };
    const auto valueOf = [&](const QCommandLineOption &option, const QString &fallback) {
        if (parser.isSet(option))
            return parser.value(option);
        if (file && file->contains(option.names().first()))
            return file->value(option.names().first());
        return fallback;
    };

    RelayOptions options;
    options.host = valueOf(host, defaults.host);
    if (options.host.isEmpty()) {
        message = QStringLiteral("--host needs a host name");
        return std::nullopt;
    }
    const QString badHost = hostProblem(options.host);
    if (!badHost.isEmpty()) {
        const QString key = host.names().first();
        const QString where = !parser.isSet(host) && file && file->contains(key)
                                  ? QStringLiteral("%1: %2").arg(file->place(key), key)
                                  : QStringLiteral("--%1").arg(key);
        message = QStringLiteral("%1 \"%2\" %3").arg(where, options.host, badHost);
        return std::nullopt;
    }
    const std::optional<uint16_t> servicePort =
        portValue(valueOf(port, QString::number(defaults.port)));
    if (!servicePort) {
        message = QStringLiteral("--port needs a port number from 1 to 65535");
        return std::nullopt;
    }
    options.port = *servicePort;
    const std::optional<uint16_t> basePort =
        portValue(valueOf(udpBase, QString::number(defaults.udpBasePort)));
    if (!basePort) {
        message = QStringLiteral("--udp-base-port needs a port number from 1 to 65535");
        return std::nullopt;
    }
    options.udpBasePort = *basePort;

    options.user = valueOf(user, QString());
    if (options.user.isEmpty()) {
        message = QStringLiteral("--user is required");
        return std::nullopt;
    }
    if (isGiven(passwordFile)) {
        const std::optional<QString> password =
            PasswordFile::read(valueOf(passwordFile, QString()), message, options.warnings);
        if (!password)
            return std::nullopt;
        options.password = *password;
    } else {
        options.password = environment.value(QLatin1String(PASSWORD_ENV));
    }
    if (options.password.isEmpty()) {
        message = QStringLiteral("no password: give --password-file FILE or set %1")
                      .arg(QLatin1String(PASSWORD_ENV));
        return std::nullopt;
    }

    options.team = valueOf(team, QString());
    options.interfaceName = valueOf(interfaceOption, QString());
    if (parser.isSet(openServer)) {
        options.openServer = true;
    } else if (file && file->contains(openServer.names().first())) {
        const QString value = file->value(openServer.names().first());
        if (value != QLatin1String("true") && value != QLatin1String("false")) {
            message = QStringLiteral("open-server needs true or false");
            return std::nullopt;
        }
        options.openServer = value == QLatin1String("true");
    }
    options.serverProgram = valueOf(serverProgram, defaults.serverProgram);
    options.connectTimeoutMs = defaults.connectTimeoutMs;
    if (isGiven(stats)) {
        bool ok = false;
        options.statsSeconds = valueOf(stats, QString()).toDouble(&ok);
        // A finite number: NaN passes every comparison.
        if (!ok || !std::isfinite(options.statsSeconds) ||
            options.statsSeconds < RelayOptions::STATS_FLOOR_SECONDS ||
            options.statsSeconds > RelayOptions::STATS_CAP_SECONDS) {
            message = QStringLiteral("--stats needs a number of seconds, at least %1 and at most %2")
                          .arg(RelayOptions::STATS_FLOOR_SECONDS)
                          .arg(RelayOptions::STATS_CAP_SECONDS);
            return std::nullopt;
        }
    }
    options.metricsFile = valueOf(metricsFile, QString());
    options.instance =
        valueOf(instance, parser.isSet(config) ? QFileInfo(parser.value(config)).completeBaseName()
                                               : QLatin1String(DEFAULT_INSTANCE));
    if (options.instance.isEmpty()) {
        message = QStringLiteral("--instance needs a name");
        return std::nullopt;
    }
    options.metricsIntervalMs =
        options.statsSeconds > 0 ? int(options.statsSeconds * 1000) : DEFAULT_METRICS_INTERVAL_MS;
    return options;
}

} // namespace kv
