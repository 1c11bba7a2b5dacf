// kv-relay: the relay without a window. Logs in, joins a team, re-sends its
// telemetry over UDP, keeps the connection alive and reconnects after drops,
// printing what the window would show. Ends on SIGINT or SIGTERM.

#include "ConfigDirectory.h"
#include "InterfaceChoice.h"
#include "LogFile.h"
#include "Records.h"
#include "RelayOptions.h"
#include "RelayPort.h"
#include "RelaySession.h"
#include "Settings.h"
#include "Socket.h"
#include "TelemetryServerConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

// The client's name, so that the relay reads the client's settings and
// appends to its log files.
constexpr const char *CLIENT_APPLICATION_NAME = "korvane-vantix";

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

constexpr int STOP_POLL_MS = 50;

void printLine(const QString &line)
{
    static QTextStream out(stdout);
    out << kv::LogFile::formatLine(QDateTime::currentDateTime(), line) << Qt::flush;
}

int fail(const QString &text)
{
    QTextStream(stderr) << "kv-relay: " << text << Qt::endl;
    return kv::RelaySession::ExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(CLIENT_APPLICATION_NAME));
    kv::registerProtocolMetaTypes();
    qRegisterMetaType<kv::WorkerClient::Status>("kv::WorkerClient::Status");

    const kv::Settings settings;
    kv::RelayDefaults defaults;
    defaults.host = settings.serviceHost();
    defaults.port = settings.servicePort();
    defaults.udpBasePort = kv::UDP_BASE_PORT;
    defaults.serverProgram = settings.telemetryServerProgram().isEmpty()
                                 ? kv::TelemetryServerConfig::defaultServerProgram()
                                 : settings.telemetryServerProgram();

    QString message;
    bool help = false;
    const std::optional<kv::RelayOptions> options = kv::parseRelayOptions(
        app.arguments(), QProcessEnvironment::systemEnvironment(), defaults, message, help);
    // Read once: nothing started later finds the password in the environment.
    qunsetenv(kv::PASSWORD_ENV);
    if (!options) {
        if (help) {
            QTextStream(stdout) << message;
            return 0;
        }
        return fail(message);
    }
    const std::optional<kv::InterfaceEntry> interfaceEntry =
        kv::chooseInterface(kv::hostInterfaces(), options->interfaceName, message);
    if (!interfaceEntry)
        return fail(message);

    if (!kv::ensureConfigDirectory())
        return fail(QStringLiteral("cannot create the configuration directory %1")
                        .arg(kv::configDirectory()));
    if (!kv::platform::startup())
        return fail(QStringLiteral("unable to initialize network sockets"));
    int result = 0;
    {
        kv::RelaySession session(*options, *interfaceEntry, printLine);
        QObject::connect(&session, &kv::RelaySession::finished, &app, &QCoreApplication::exit);

        std::signal(SIGINT, requestStop);
        std::signal(SIGTERM, requestStop);
        QTimer stopPoll;
        QObject::connect(&stopPoll, &QTimer::timeout, &app, [] {
            if (stopRequested)
                QCoreApplication::exit(kv::RelaySession::ExitStopped);
        });
        stopPoll.start(STOP_POLL_MS);

        session.start();
        result = app.exec();
        session.shutdown();
        printLine(QStringLiteral("relay stopped"));
    }
    kv::platform::cleanup();
    return result;
}
