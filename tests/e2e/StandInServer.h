#pragma once

#include <QJsonObject>
#include <QString>

namespace kv::test {

// The stand-in telemetry server as the relay starts it: a wrapper script,
// given to the relay as the server program, that records its process id and
// runs kv-q7-receiver with the relay's arguments, a JSON summary and a bound
// on its running time. The destructor ends it if it still runs.
class StandInServer
{
public:
    static constexpr int MAX_RUNNING_SECONDS = 120;

    StandInServer(const QString &directory, const QString &receiverProgram);
    ~StandInServer();
    StandInServer(const StandInServer &) = delete;
    StandInServer &operator=(const StandInServer &) = delete;

    // Writes the wrapper; false when it cannot be written.
    bool writeWrapper();
    QString wrapperPath() const;

    // Waits until the receiver is listening on all its ports.
    bool waitUntilReady(int timeoutMs);
    // SIGTERM, then waits for the summary; nothing on time-out.
    bool stop(int timeoutMs);
    QJsonObject summary() const;
    QString output() const;

private:
    QString path(const char *name) const;
    long pid() const;
    bool running() const;

    QString _directory;
    QString _receiverProgram;
};

} // namespace kv::test
