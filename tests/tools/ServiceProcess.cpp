/*
 * Runs the service program as a child process of a test, learns its port from its standard output
 * and ends it by signal or on destruction. start() comes first: it launches the process, and
 * port() holds 0 until the port line has been read. Standard output is read only in
 * waitForOutput(), which gathers it in _output, where start() finds the port. runToExit() uses a
 * process of its own and shares none of this state.
 */
#include "ServiceProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace kv::test {

ServiceProcess::~ServiceProcess()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

QString ServiceProcess::program()
{
    return QStringLiteral(KV_DEVSERVICE_PROGRAM);
}

QString ServiceProcess::testSeed()
{
    return QStringLiteral(KV_TEST_SEED);
}

bool ServiceProcess::start(const QStringList &arguments)
{
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_LOGGING_RULES")))
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("kv.protocol.debug=false"));
    _process.setProcessEnvironment(environment);
#ifdef Q_OS_LINUX
    // A test that dies leaves no service behind.
    _process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    // Port 0 lets the system pick a free port, so services of several tests can run side by side.
    _process.start(program(), QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                          QStringLiteral("--seed"), testSeed()} +
                                  arguments);
    if (!_process.waitForStarted(5000) || !waitForOutput(QStringLiteral("listening on"), 20000))
        return false;
    static const QRegularExpression line(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    const QRegularExpressionMatch match = line.match(_output);
    _port = quint16(match.captured(1).toUInt());
    return match.hasMatch() && _port != 0;
}

bool ServiceProcess::waitForOutput(const QString &text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading comes before the time and exit checks, so text already waiting is found even
        // when the process has just ended.
        _output += QString::fromUtf8(_process.readAllStandardOutput());
        if (_output.contains(text))
            return true;
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning)
            return false;
        _process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
}

int ServiceProcess::stopWith(int signalNumber)
{
    const qint64 id = _process.processId();
    // processId() is 0 when nothing runs, and kill() with 0 would signal the test's own process
    // group.
    if (id <= 0 || ::kill(pid_t(id), signalNumber) != 0 || !_process.waitForFinished(20000))
        return -1;
    return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
}

int ServiceProcess::runToExit(const QStringList &arguments, QString &errors)
{
    QProcess process;
    process.start(program(), arguments);
    // Also false when the program could not be started; errors then stays as the caller passed it.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace kv::test
