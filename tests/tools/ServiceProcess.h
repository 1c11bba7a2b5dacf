#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kv::test {

// kv-devservice run by a test on a free loopback port.
class ServiceProcess
{
public:
    ServiceProcess() = default;
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    // Starts the service with the test seed and extra arguments and waits for
    // its "listening on" line; false when it does not come.
    bool start(const QStringList &arguments = {});
    quint16 port() const { return _port; }
    // Waits until the standard output holds text; false on time-out.
    bool waitForOutput(const QString &text, int timeoutMs = 5000);
    QString output() const { return _output; }
    // Sends the service signalNumber and waits for its end: its exit code, or
    // -1 when it crashed or did not end.
    int stopWith(int signalNumber);
    // Runs the service to its end (for start-up errors): exit code and stderr.
    static int runToExit(const QStringList &arguments, QString &errors);

    static QString program();
    static QString testSeed();

private:
    QProcess _process;
    QString _output;
    quint16 _port = 0;
};

} // namespace kv::test
