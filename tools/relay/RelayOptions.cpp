#include "RelayOptions.h"
#include "ToolArguments.h"

#include <QCommandLineParser>
#include <QFile>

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
                       "environment variable %1.")
            .arg(QLatin1String(PASSWORD_ENV)));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Service host."),
                                  QStringLiteral("H"), defaults.host);
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Service port."),
                                  QStringLiteral("P"), QString::number(defaults.port));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name."),
                                  QStringLiteral("U"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("File whose first line is the password."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption team(QStringLiteral("team"),
                                  QStringLiteral("Team to join, by id or name (needed when the "
                                                 "account has several)."),
                                  QStringLiteral("ID|NAME"));
    const QCommandLineOption interfaceOption(
        QStringLiteral("interface"),
        QStringLiteral("Network interface, by name or IPv4 "
                       "address (default: the first usable one)."),
        QStringLiteral("NAME|IPv4"));
    const QCommandLineOption udpBase(QStringLiteral("udp-base-port"),
                                     QStringLiteral("UDP base port: datagrams leave from it and "
                                                    "go to base + serial."),
                                     QStringLiteral("N"), QString::number(defaults.udpBasePort));
    const QCommandLineOption openServer(QStringLiteral("open-server"),
                                        QStringLiteral("Write the telemetry-server configuration "
                                                       "and start the server at the first join."));
    const QCommandLineOption serverProgram(QStringLiteral("server-program"),
                                           QStringLiteral("Telemetry-server program."),
                                           QStringLiteral("PATH"), defaults.serverProgram);
    const QCommandLineOption stats(QStringLiteral("stats"),
                                   QStringLiteral("Print the traffic per radio every S seconds."),
                                   QStringLiteral("S"));
    parser.addOptions({host, port, user, passwordFile, team, interfaceOption, udpBase, openServer,
                       serverProgram, stats});

    if (!parseToolArguments(parser, helpOption, arguments, help, message))
        return std::nullopt;

    RelayOptions options;
    options.host = parser.value(host);
    if (options.host.isEmpty()) {
        message = QStringLiteral("--host needs a host name");
        return std::nullopt;
    }
    const std::optional<uint16_t> servicePort = portValue(parser.value(port));
    if (!servicePort) {
        message = QStringLiteral("--port needs a port number from 1 to 65535");
        return std::nullopt;
    }
    options.port = *servicePort;
    const std::optional<uint16_t> basePort = portValue(parser.value(udpBase));
    if (!basePort) {
        message = QStringLiteral("--udp-base-port needs a port number from 1 to 65535");
        return std::nullopt;
    }
    options.udpBasePort = *basePort;

    options.user = parser.value(user);
    if (options.user.isEmpty()) {
        message = QStringLiteral("--user is required");
        return std::nullopt;
    }
    if (parser.isSet(passwordFile)) {
        const std::optional<QString> password =
            readPasswordFile(parser.value(passwordFile), message);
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

    options.team = parser.value(team);
    options.interfaceName = parser.value(interfaceOption);
    options.openServer = parser.isSet(openServer);
    options.serverProgram = parser.value(serverProgram);
    if (parser.isSet(stats)) {
        bool ok = false;
        options.statsSeconds = parser.value(stats).toDouble(&ok);
        if (!ok || options.statsSeconds <= 0 || options.statsSeconds > 86400) {
            message = QStringLiteral("--stats needs a number of seconds above 0");
            return std::nullopt;
        }
    }
    return options;
}

} // namespace kv
