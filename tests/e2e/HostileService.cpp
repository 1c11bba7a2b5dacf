/*
 * Plays one kind of server misbehaviour, chosen by _fault and sized by _count, against a connected
 * client. listen() opens the scripted service or a silent host, and port() follows that choice, so
 * it is asked after listen(). Once the client has joined, play() sends the fault and looks for a
 * sign that the client coped, such as a relayed datagram or a second connection. CloseAfterJoin is
 * armed in the constructor instead, because it already acts on the first join.
 */
#include "HostileService.h"

#include "ReconnectBackoff.h"
#include "ScriptedPeer.h"
#include "WaitUntil.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

namespace kv::test {

namespace {

constexpr int32_t TEAM = 7;
constexpr int32_t SENTINEL_RADIO = 1;
constexpr int32_t FIRST_UNKNOWN_RADIO = 100000;
constexpr int CLOSE_AFTER_JOIN_MS = 50;
constexpr int CLOSE_AFTER_JOIN_JOINS = 5;

QByteArray telemetry(int32_t radio, const std::string &data)
{
    Message message(code(MessageType::TELEMETRY));
    message.setI32("radio", radio);
    message.setString("data", data);
    return ScriptedPeer::pack(message);
}

// Bytes in which the packet header never starts.
QByteArray garbage(int count)
{
    QByteArray bytes(count, '\0');
    // The fixed seed repeats the same bytes in each run; bounded(26) gives 0 to 25, hence the
    // letters A to Z.
    QRandomGenerator random(9);
    for (char &byte : bytes)
        byte = char('A' + random.bounded(26));
    return bytes;
}

} // namespace

HostileService::HostileService(Fault fault, int count, QObject *parent)
    : QObject(parent), _fault(fault), _count(count)
{
    _service.script.teams = {{TEAM, "Red"}};
    _service.script.radios = {1, 2, 3};
    if (_fault == Fault::CloseAfterJoin) {
        connect(&_service, &ScriptedService::messageReceived, this, [this](uint32_t type) {
            // The drop runs later from the event loop, not inside the signal of the connection it
            // closes.
            if (type == code(MessageType::JOIN_CLUSTER))
                QTimer::singleShot(CLOSE_AFTER_JOIN_MS, &_service,
                                   &ScriptedService::dropConnections);
        });
    }
}

bool HostileService::listen()
{
    // There is nothing to open: the client's packets are dropped before they could reach a
    // listener.
    if (_fault == Fault::FirewalledHandshakes)
        return true;
    if (_fault != Fault::DroppedHandshakes)
        return _service.listen();
    _silentHost = std::make_unique<SilentHost>();
    return _silentHost->isValid();
}

uint16_t HostileService::port() const
{
    if (_fault == Fault::FirewalledHandshakes)
        return FIREWALLED_PORT;
    // _silentHost is set by listen(), and for DroppedHandshakes only.
    return _silentHost ? _silentHost->port() : _service.port();
}

bool HostileService::waitForJoin(int timeoutMs)
{
    return _service.waitFor(MessageType::JOIN_CLUSTER, 1, timeoutMs);
}

bool HostileService::play(QUdpSocket &sentinel, int timeoutMs)
{
    switch (_fault) {
    case Fault::Refusals: {
        Message refusal(code(MessageType::FUCK_YOU));
        refusal.setU32("what", code(MessageType::CLUSTER_USERS));
        // The stream keeps its order, so a sentinel that gets through shows that the client has
        // read past all the refusals.
        _service.sendRaw(ScriptedPeer::pack(refusal).repeated(_count));
        return relaysSentinel(sentinel, timeoutMs);
    }
    case Fault::Garbage:
        _service.sendRaw(garbage(_count));
        return reconnects(timeoutMs);
    case Fault::UnknownSerials: {
        QByteArray packets;
        // Numbers radios 100000, 100001 and so on, clear of the team's 1 to 3 and so of the
        // sentinel's radio.
        for (int i = 0; i < _count; ++i)
            packets += telemetry(FIRST_UNKNOWN_RADIO + i, "x");
        _service.sendRaw(packets);
        return relaysSentinel(sentinel, timeoutMs);
    }
    case Fault::Silence:
        _service.script.answerKeepalive = false;
        return reconnects(timeoutMs);
    case Fault::CloseAfterJoin: {
        QElapsedTimer elapsed;
        elapsed.start();
        // The count includes the join made before play(). Five joins have four gaps, and the limit
        // below adds up only the last three, 7000 ms before jitter; a jitter of 20 percent, for
        // example, would make it 5600 ms.
        if (!_service.waitFor(MessageType::JOIN_CLUSTER, CLOSE_AFTER_JOIN_JOINS, timeoutMs)) {
            _problem = QStringLiteral("fewer joins than expected");
            return false;
        }
        // The retries after the first wait 1, 2 and 4 s, each less its jitter.
        const qint64 least = (1000 + 2000 + 4000) * (100 - ReconnectBackoff::JITTER_PERCENT) / 100;
        if (elapsed.elapsed() < least) {
            _problem = QStringLiteral("%1 joins in %2 ms")
                           .arg(CLOSE_AFTER_JOIN_JOINS)
                           .arg(elapsed.elapsed());
            return false;
        }
        return true;
    }
    case Fault::VersionStorm: {
        // The login has been answered already: with one earlier AUTHENTICATE and a storm of 50,
        // the wait is for 51.
        const int before = int(_service.receivedOf(MessageType::AUTHENTICATE).size());
        QByteArray storm;
        for (int i = 0; i < _count; ++i) {
            Message version(code(MessageType::VERSION));
            version.setU32("version", 0x20000);
            const QByteArray challenge(32, char(i));
            version.setBlob("_", challenge.constData(), uint32_t(challenge.size()));
            storm += ScriptedPeer::pack(version);
        }
        _service.sendRaw(storm);
        return _service.waitFor(MessageType::AUTHENTICATE, before + _count, timeoutMs);
    }
    case Fault::TelemetryFlood: {
        QByteArray packets;
        // Cycles through radios 1, 2 and 3, so the client has to relay this telemetry.
        for (int i = 0; i < _count; ++i)
            packets += telemetry(1 + i % 3, std::string(64, 'f'));
        _service.sendRaw(packets);
        // Returns without waiting, so the data is still on its way when the test moves on.
        return true;
    }
    case Fault::DroppedHandshakes:
    case Fault::FirewalledHandshakes:
        return true;
    }
    return false;
}

bool HostileService::relaysSentinel(QUdpSocket &sentinel, int timeoutMs)
{
    const QByteArray marker("sentinel");
    _service.sendRaw(telemetry(SENTINEL_RADIO, marker.toStdString()));
    bool arrived = false;
    waitUntil(
        [&] {
            // Other relayed telemetry may be queued ahead of the marker; it is read and discarded
            // until the marker turns up.
            while (!arrived && sentinel.hasPendingDatagrams())
                arrived = sentinel.receiveDatagram().data() == marker;
            return arrived;
        },
        timeoutMs);
    if (!arrived)
        _problem = QStringLiteral("the sentinel telemetry was not relayed");
    return arrived;
}

bool HostileService::reconnects(int timeoutMs)
{
    // The original connection counts as the first.
    const bool again = _service.waitForConnections(2, timeoutMs);
    if (!again)
        _problem = QStringLiteral("no new connection");
    return again;
}

} // namespace kv::test
