/*
 * Sets up and drives a worker session for the tests: a WorkerClient talks over loopback to a
 * ScriptedPeer while its signals are recorded. connect() opens the session, and the other helpers
 * wait on the recorded signals or on what the peer reads.
 */
#include "WorkerFixture.h"

#include "ConfigDirectory.h"
#include "Records.h"

#include <QTest>

namespace kv::test {

void initWorkerSuite()
{
    registerProtocolMetaTypes();
    QVERIFY(ensureLogDirectory());
}

QString workerLogPath()
{
    return logDirectory() + QStringLiteral("/logwc.txt");
}

WorkerFixture::WorkerFixture()
{
    worker.setServiceEndpoint(QStringLiteral("127.0.0.1"), peer.port());
}

int WorkerFixture::statusCount(WorkerClient::Status status) const
{
    int count = 0;
    for (const SignalRecorder::Emission &e : recorder.emissions()) {
        if (e.name == "status" && e.args.value(0).toInt() == status)
            ++count;
    }
    return count;
}

bool WorkerFixture::connect(const QString &user, const QString &password)
{
    // Aims at one more than was counted so far, so a Connected from an earlier run cannot satisfy
    // the wait.
    const int connected = statusCount(WorkerClient::Connected) + 1;
    return peer.isListening() && worker.start(user, password, &telemetry) && peer.accept() &&
           QTest::qWaitFor([&] { return statusCount(WorkerClient::Connected) >= connected; }, 5000);
}

bool WorkerFixture::waitDisconnected(int timeoutMs)
{
    return QTest::qWaitFor([&] { return statusCount(WorkerClient::Disconnected) > 0; },
                           timeoutMs) &&
           worker.wait(timeoutMs);
}

bool WorkerFixture::dropAndReconnect()
{
    peer.close();
    if (!waitDisconnected())
        return false;
    // The run has ended by itself, but the worker counts as started until stop() is called, so
    // this has to precede reconnect().
    worker.stop();
    return worker.reconnect() && peer.accept();
}

QString WorkerFixture::nextRequest(int timeoutMs)
{
    WirePacket packet;
    if (peer.receive(packet, timeoutMs) != ScriptedPeer::Read::Packet)
        return QString();
    return packet.describe();
}

} // namespace kv::test
