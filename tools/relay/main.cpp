// kv-relay: the relay without a window. Logs in, joins a team, re-sends its
// telemetry over UDP, keeps the connection alive and reconnects after drops,
// printing what the window would show. Ends on SIGINT or SIGTERM.

#include "ConfigDirectory.h"
#include "InterfaceChoice.h"
#include "KvVersion.h"
#include "LineText.h"
#include "LogFile.h"
#include "Records.h"
#include "RelayEnvironment.h"
#include "RelayMetrics.h"
#include "RelayOptions.h"
#include "RelayPort.h"
#include "RelaySession.h"
#include "SecureWipe.h"
#include "ServiceNotifier.h"
#include "Settings.h"
#include "Socket.h"
#include "StateLock.h"
#include "StopSignals.h"
#include "TelemetryServerConfig.h"
#include "WindowsService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

const QProcessEnvironment &environment()
{
    static const QProcessEnvironment systemEnvironment = QProcessEnvironment::systemEnvironment();
    return systemEnvironment;
}

void printLine(const QString &line)
{
    static const bool journal = kv::isJournalStream(environment(), STDOUT_FILENO);
    static QTextStream out(stdout);
    out << kv::relayOutputLine(journal, QDateTime::currentDateTime(), line) << Qt::flush;
}

void printError(const QString &text)
{
    static const bool journal = kv::isJournalStream(environment(), STDERR_FILENO);
    QTextStream(stderr) << kv::journalPrefix(journal, kv::LinePriority::Error)
                        << "kv-relay: " << kv::lineSafe(text) << Qt::endl;
    kv::WindowsService::report(text.startsWith(QLatin1String("warning: "))
                                   ? kv::WindowsService::EventType::Warning
                                   : kv::WindowsService::EventType::Error,
                               text);
}

int fail(const QString &text, int exitCode = kv::RelaySession::ExitUsage)
{
    printError(text);
    return exitCode;
}

} // namespace

int relayMain(int argc, char *argv[])
{
    // Before anything opens one: too few descriptors would end the event
    // loop's own set-up in a crash.
    const std::string shortage = kv::platform::reserveDescriptors();
    if (!shortage.empty())
        return fail(QString::fromStdString(shortage));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kv-relay"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
    // Started by the Windows service manager: it hears of the start at once.
    kv::WindowsService::connect();
    kv::registerProtocolMetaTypes();
    // From the start: SIGINT and SIGTERM stop through the session's orderly
    // end once the loop runs; SIGHUP reopens the log files (after a
    // rotation); SIGPIPE is ignored, so a closed stdout ends nothing.
    kv::StopSignals stopSignals(kv::StopSignals::HangUp::ReopensLogs);
    QObject::connect(&stopSignals, &kv::StopSignals::stopRequested, &app,
                     [] { QCoreApplication::exit(kv::RelaySession::ExitStopped); });
    QObject::connect(&stopSignals, &kv::StopSignals::reopenLogsRequested, &app, [] {
        kv::LogFile::reopenAll();
        printLine(QStringLiteral("log files reopened"));
    });

    // The relay's own state folder, never the desktop client's.
    const QString stateDirectory = kv::relayStateDirectory(environment());
    kv::setConfigDirectory(stateDirectory);
    const kv::Settings settings(kv::Settings::defaultFilePath());
    // A settings file another user could have written names no program we run.
    if (!settings.refusal().isEmpty())
        return fail(QStringLiteral("refusing the settings file %1").arg(settings.refusal()));
    kv::RelayDefaults defaults;
    defaults.host = settings.serviceHost();
    defaults.port = settings.servicePort();
    defaults.udpBasePort = kv::UDP_BASE_PORT;
    defaults.serverProgram = settings.telemetryServerProgram().isEmpty()
                                 ? kv::TelemetryServerConfig::defaultServerProgram()
                                 : settings.telemetryServerProgram();
    defaults.connectTimeoutMs = settings.connectTimeoutMs();

    QString message;
    bool help = false;
    const std::optional<kv::RelayOptions> options =
        kv::parseRelayOptions(app.arguments(), environment(), defaults, message, help);
    // Read once: nothing started later finds the password in the environment,
    // and the process's own environment block (/proc/PID/environ) no longer
    // holds it.
    if (char *password = std::getenv(kv::PASSWORD_ENV))
        kv::secureWipe(password, std::strlen(password));
    qunsetenv(kv::PASSWORD_ENV);
    // The service manager talks to the relay alone, not to what it starts.
    kv::ServiceNotifier notifier(environment(), QCoreApplication::applicationPid());
    for (const char *name : kv::ServiceNotifier::ENVIRONMENT_VARIABLES)
        qunsetenv(name);
    if (!options) {
        if (help) {
            QTextStream(stdout) << message;
            return 0;
        }
        return fail(message);
    }
    for (const QString &warning : options->warnings)
        printError(QStringLiteral("warning: %1").arg(warning));
    const std::optional<kv::InterfaceEntry> interfaceEntry =
        kv::chooseInterface(kv::hostInterfaces(), options->interfaceName, message);
    // The network may not be up yet: a service manager starts the relay again.
    if (!interfaceEntry)
        return fail(message, kv::RelaySession::ExitNoInterface);

    // Without its folder the relay still relays; only the log files are lost.
    QString directoryError;
    const bool stateFolder = kv::ensureConfigDirectory(&directoryError);
    if (!stateFolder)
        printError(QStringLiteral("cannot use the state directory: %1; no log files")
                       .arg(directoryError));
    // Two relays on one folder would share its logs and telemetry-server
    // configuration, and the second would take a team slot for nothing.
    kv::StateLock stateLock(stateDirectory);
    QString lockError;
    if (stateFolder && !stateLock.tryLock(lockError))
        return fail(lockError);
    if (!kv::platform::startup())
        return fail(QStringLiteral("unable to initialize network sockets"));
    int result = 0;
    {
        kv::RelaySession session(*options, *interfaceEntry,
                                 stateFolder ? stateDirectory : QString(), printLine);
        QObject::connect(&session, &kv::RelaySession::finished, &app, &QCoreApplication::exit);
        std::unique_ptr<kv::RelayMetrics> metrics;
        if (!options->metricsFile.isEmpty()) {
            metrics = std::make_unique<kv::RelayMetrics>(session.session(), options->metricsFile,
                                                         options->instance);
            QObject::connect(
                metrics.get(), &kv::RelayMetrics::writeFailed, &app, [](const QString &reason) {
                    printError(QStringLiteral("cannot write the metrics file: %1").arg(reason));
                });
        }

        session.start();
        kv::WindowsService::running();
        notifier.follow(session.session());
        if (metrics)
            metrics->start(options->metricsIntervalMs);
        result = app.exec();
        notifier.stopping();
        session.shutdown();
        if (metrics)
            metrics->stop();
        printLine(QStringLiteral("relay stopped"));
    }
    kv::platform::cleanup();
    return result;
}

int main(int argc, char *argv[])
{
    const int exitCode = relayMain(argc, argv);
    // As a Windows service: stopped, with the exit code, once all is done.
    kv::WindowsService::stopped(exitCode);
    return exitCode;
}
