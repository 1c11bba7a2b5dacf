#pragma once

#include "ScriptedPeer.h"
#include "SignalRecorder.h"
#include "TelemetryRecorder.h"
#include "WorkerClient.h"

#include <QString>

namespace kv::test {

// Prepares the process for worker suites: meta types and the configuration
// directory that holds logwc.txt.
void initWorkerSuite();
QString workerLogPath();

// A worker pointed at a scripted peer, with every signal and all telemetry
// recorded.
struct WorkerFixture
{
    ScriptedPeer peer;
    TelemetryRecorder telemetry;
    WorkerClient worker;
    SignalRecorder recorder{&worker};

    WorkerFixture();
    // Starts the worker and takes its connection: true once Connected.
    bool connect(const QString &user = QStringLiteral("Ada@Example.org"),
                 const QString &password = QStringLiteral("Demo-pass1"));
    // How often the worker reported status so far.
    int statusCount(WorkerClient::Status status) const;
    // Waits for the run to report Disconnected, then for the thread to end.
    bool waitDisconnected(int timeoutMs = 5000);
    // The peer drops the connection; the worker is stopped and reconnected
    // as the window does it: true once the peer has the new connection.
    bool dropAndReconnect();
    // The next packet the peer reads, described; an empty text on failure.
    QString nextRequest(int timeoutMs = 5000);
};

} // namespace kv::test
