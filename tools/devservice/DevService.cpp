/*
 * Runs a TCP service that sends telemetry to the connections that have joined a team. One timer
 * drives either the periodic sender or the flood, chosen once in the constructor. On a tick the
 * sender builds the audience, a map from radio to the connections that see it, and passes its
 * entries to deliver, which draws one packet per radio and writes it to those connections. Slow
 * clients are handled by watching their unsent bytes: periodic telemetry skips them, while the
 * flood stops and retries on a later tick.
 */
#include "DevService.h"

#include "DevServiceLog.h"
#include "MessageType.h"
#include "ServiceConnection.h"

#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace kv {

namespace {

// Output a client has not taken yet beyond which telemetry waits or is skipped.
constexpr qint64 WRITE_LIMIT = 1 << 20;
// Flood messages per timer tick at most, so that reading goes on meanwhile.
constexpr qint64 FLOOD_BATCH = 5000;
// A flood that writes each message on its own looks this far ahead per
// timer tick and waits for each message's time within it.
constexpr qint64 FLOOD_LOOKAHEAD_NS = 1000000;
// How often the flood looks for a joined connection before it starts.
constexpr int FLOOD_WAIT_MS = 10;

} // namespace

DevService::DevService(const ServiceOptions &options, ServiceStore store, QObject *parent)
    : QObject(parent), _options(options), _store(std::move(store)), _frames(options.telemetrySize),
      _out(stdout)
{
    connect(&_server, &QTcpServer::newConnection, this, &DevService::onNewConnection);
    if (_options.flood) {
        _telemetryTimer.setTimerType(Qt::PreciseTimer);
        _telemetryTimer.setInterval(FLOOD_WAIT_MS);
        connect(&_telemetryTimer, &QTimer::timeout, this, &DevService::sendFlood);
#ifdef __linux__
        // Messages written one by one are spaced tens of microseconds apart;
        // the default timer slack would bunch them.
        if (_options.floodTickMs == 0)
            prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    } else {
        _telemetryTimer.setInterval(_options.telemetryIntervalMs);
        connect(&_telemetryTimer, &QTimer::timeout, this, &DevService::sendTelemetry);
    }
}

// The connections are child objects, deleted by the QObject base after this class's members are
// gone. Disconnecting first keeps a late closed signal from reaching onClosed, which would touch
// the destroyed list.
DevService::~DevService()
{
    for (ServiceConnection *connection : _connections)
        disconnect(connection, nullptr, this, nullptr);
}

bool DevService::start(QString &error)
{
    if (!_options.eventsPath.isEmpty() && !_events.open(_options.eventsPath)) {
        error = QStringLiteral("cannot write %1").arg(_options.eventsPath);
        return false;
    }
    if (!_server.listen(_options.address, _options.port)) {
        error = _server.errorString();
        return false;
    }
    // The timer and the silent radio's clock start only once listening has succeeded, so
    // silentAfterMs counts from here.
    _telemetryTimer.start();
    _started.start();
    print(QStringLiteral("listening on %1:%2").arg(_server.serverAddress().toString()).arg(port()));
    return true;
}

int DevService::joinedCount(int32_t team) const
{
    return int(std::count_if(_connections.begin(), _connections.end(),
                             [team](const ServiceConnection *c) { return c->team() == team; }));
}

void DevService::print(const QString &line)
{
    _out << line << Qt::endl;
}

void DevService::onNewConnection()
{
    // Several clients may be waiting when the signal arrives, so the queue is drained until it
    // returns null.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        // Telemetry goes out in small writes; send each at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const int id = _nextConnection++;
        const QString peer =
            QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        print(QStringLiteral("connection %1 from %2").arg(id).arg(peer));
        _events.connected(id, peer);
        auto *connection = new ServiceConnection(id, socket, *this);
        connection->setParent(this);
        _connections.push_back(connection);
        connect(connection, &ServiceConnection::closed, this, &DevService::onClosed);
    }
}

void DevService::onClosed(ServiceConnection *connection)
{
    _connections.erase(std::remove(_connections.begin(), _connections.end(), connection),
                       _connections.end());
    // Deletion is deferred because the connection is still inside its own closed signal.
    connection->deleteLater();
}

DevService::Audience DevService::audience() const
{
    // Team 0 stands for not joined. Radios are sorted and made unique per connection, so a list of
    // 7, 3, 7 adds the connection once under 3 and once under 7, and no packet reaches it twice.
    Audience result;
    for (ServiceConnection *connection : _connections) {
        if (connection->team() == 0)
            continue;
        Int32List_t radios = _store.visibleRadios(connection->user(), connection->team());
        std::sort(radios.begin(), radios.end());
        radios.erase(std::unique(radios.begin(), radios.end()), radios.end());
        for (int32_t radio : radios)
            result[radio].push_back(connection);
    }
    return result;
}

bool DevService::deliver(int32_t radio, const std::vector<ServiceConnection *> &to,
                         bool waitForRoom)
{
    const auto full = [](const ServiceConnection *c) { return c->bytesToWrite() > WRITE_LIMIT; };
    if (waitForRoom && std::any_of(to.begin(), to.end(), full))
        return false;
    // The packet is drawn after the room check, so a refused flood message does not use up a
    // frame. All receivers share the same packet.
    const PackedMessage &packet = _frames.next(radio);
    for (ServiceConnection *connection : to) {
        if (full(connection))
            qCDebug(lcDevService, "connection %d: telemetry of radio %d skipped, output backed up",
                    connection->id(), radio);
        else
            connection->write(packet);
    }
    return true;
}

void DevService::sendTelemetry()
{
    const Audience radios = audience();
    // A silentRadio of 0 turns this off; otherwise that radio goes quiet once silentAfterMs has
    // passed while the others carry on.
    const bool silenced = _options.silentRadio != 0 && _started.elapsed() >= _options.silentAfterMs;
    for (const auto &[radio, to] : radios) {
        if (!silenced || radio != _options.silentRadio)
            deliver(radio, to, false);
    }
}

// Sends as many messages as are due by now, going round the radios in turn. Until somebody has
// joined it returns before starting the clock, so waiting time counts neither towards the rate nor
// the reported duration.
void DevService::sendFlood()
{
    const Audience radios = audience();
    if (radios.empty())
        return;
    const bool paced = _options.floodRate > 0;
    const bool eachAlone = _options.floodTickMs == 0;
    if (!_floodClock.isValid()) {
        print(QStringLiteral("flood: %1 messages over %2 radios")
                  .arg(_options.floodCount)
                  .arg(radios.size()));
        _floodClock.start();
        // A paced flood ticks at least 1 ms apart; an unpaced one uses interval 0, which fires on
        // every pass of the event loop.
        _telemetryTimer.setInterval(paced ? std::max(_options.floodTickMs, 1) : 0);
    }
    qint64 due = _options.floodCount;
    if (paced) {
        // At 10000 messages per second and 25 ms elapsed, 250 are due; with the 1 ms lookahead it
        // is 260, and waitUntilDue spaces out those whose time has not come.
        const qint64 horizonNs = _floodClock.nsecsElapsed() + (eachAlone ? FLOOD_LOOKAHEAD_NS : 0);
        due = std::min(due, qint64(std::floor(_options.floodRate * double(horizonNs) / 1e9)));
    }
    due = std::min(due, _floodSent + FLOOD_BATCH);

    std::vector<const Audience::value_type *> order;
    for (const auto &entry : radios)
        order.push_back(&entry);
    while (_floodSent < due) {
        // With 3 radios, message 4 goes to the entry at index 1.
        const auto *entry = order[size_t(_floodSent % qint64(order.size()))];
        if (eachAlone && paced)
            waitUntilDue(_floodSent);
        // The counter is not advanced, so the same message is tried again on the next tick.
        if (!deliver(entry->first, entry->second, true))
            break;
        // Flushing hands each message to the socket before the next is queued, so they are not
        // merged in Qt's write buffer.
        if (eachAlone)
            for (ServiceConnection *connection : entry->second)
                connection->flush();
        ++_floodSent;
    }
    if (_floodSent >= _options.floodCount) {
        _telemetryTimer.stop();
        print(QStringLiteral("flood: %1 messages sent in %2 ms")
                  .arg(_floodSent)
                  .arg(_floodClock.elapsed()));
    }
}

// At 10000 messages per second, index 0 is due at 100000 ns and index 9 at 1 ms. A message already
// late goes out at once, which lets the flood catch up. The rate must be positive. The sleep
// blocks the event loop, but due is capped by the horizon, so a tick sleeps no further than the
// lookahead.
void DevService::waitUntilDue(qint64 index)
{
    // Message index is due once rate x elapsed time reaches index + 1.
    const auto dueNs = qint64(double(index + 1) * 1e9 / _options.floodRate);
    const qint64 waitNs = dueNs - _floodClock.nsecsElapsed();
    if (waitNs > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
}

} // namespace kv
