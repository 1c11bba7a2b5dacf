#include "RelayOptions.h"
#include "ToolArguments.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

// The first line of the file, without its line end.
std::optional<QString> readPasswordFile(const QString &path, QString &message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message =
            QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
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
    // Every option but --config may also be a key of the configuration file.
    const QList<QCommandLineOption> fileOptions{
        host,    port,       user,          passwordFile, team,       interfaceOption,
        udpBase, openServer, serverProgram, stats,        metricsFile};
    parser.addOption(config);
    parser.addOptions(fileOptions);

    if (!parseToolArguments(parser, helpOption, arguments, help, message))
        return std::nullopt;

    // The file's keys are the long option names; the command line wins.
    std::optional<QSettings> file;
    if (parser.isSet(config)) {
        const QString path = parser.value(config);
        if (!QFileInfo(path).isReadable()) {
            message = QStringLiteral("cannot read the configuration file %1").arg(path);
            return std::nullopt;
        }
        file.emplace(path, QSettings::IniFormat);
        if (file->status() != QSettings::NoError) {
            message = QStringLiteral("%1: not a valid configuration file").arg(path);
            return std::nullopt;
        }
        QStringList settable;
        for (const QCommandLineOption &option : fileOptions)
            settable.append(option.names().first());
        const QStringList keys = file->allKeys();
        for (const QString &key : keys) {
            if (!settable.contains(key)) {
                message = QStringLiteral("%1: unknown key \"%2\"").arg(path, key);
                return std::nullopt;
            }
            // An unquoted comma makes the value a list, which no option takes.
            if (file->value(key).userType() == QMetaType::QStringList) {
                message =
                    QStringLiteral("%1: the value of \"%2\" has a comma; put it in double quotes")
                        .arg(path, key);
                return std::nullopt;
            }
        }
    }
    const auto isGiven = [&](const QCommandLineOption &option) {
        return parser.isSet(option) || (file && file->contains(option.names().first()));
    };
    const auto valueOf = [&](const QCommandLineOption &option, const QString &fallback) {
        if (parser.isSet(option))
            return parser.value(option);
        if (file && file->contains(option.names().first()))
            return file->value(option.names().first()).toString();
        return fallback;
    };

    RelayOptions options;
    options.host = valueOf(host, defaults.host);
    if (options.host.isEmpty()) {
        message = QStringLiteral("--host needs a host name");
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
            readPasswordFile(valueOf(passwordFile, QString()), message);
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
        const QString value = file->value(openServer.names().first()).toString();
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
        if (!ok || options.statsSeconds <= 0 || options.statsSeconds > 86400) {
            message = QStringLiteral("--stats needs a number of seconds above 0, at most 86400");
            return std::nullopt;
        }
    }
    options.metricsFile = valueOf(metricsFile, QString());
    options.metricsIntervalMs =
        options.statsSeconds > 0 ? int(options.statsSeconds * 1000) : DEFAULT_METRICS_INTERVAL_MS;
    return options;
}

} // namespace kv
