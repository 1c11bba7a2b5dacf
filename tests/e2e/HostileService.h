#pragma once

#include "ScriptedService.h"
#include "SilentHost.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QUdpSocket;

namespace kv::test {

// A service that logs the client in and joins it to team 7 (radios 1, 2 and
// 3), then misbehaves in one way, or a host that drops every handshake.
// Runs on the test's event loop.
class HostileService : public QObject
{
    Q_OBJECT

public:
    enum class Fault
    {
        Refusals,          // a flood of FUCK_YOU
        Garbage,           // bytes without framing
        UnknownSerials,    // telemetry of radios outside the team
        Silence,           // no answer to anything after the join
        CloseAfterJoin,    // each connection closed right after its join
        VersionStorm,      // VERSION after VERSION after the join
        TelemetryFlood,    // the team's telemetry, still arriving at the quit
        DroppedHandshakes, // no service at all: the handshake never completes
        // The same behind a firewall: the client runs in a network namespace
        // of its own whose nftables rule drops SYNs to FIREWALLED_PORT.
        FirewalledHandshakes,
    };
    Q_ENUM(Fault)

    static constexpr uint16_t FIREWALLED_PORT = 13000;

    explicit HostileService(Fault fault, int count, QObject *parent = nullptr);

    bool listen();
    uint16_t port() const;
    // Whether the client gets as far as a join.
    bool joins() const
    {
        return _fault != Fault::DroppedHandshakes && _fault != Fault::FirewalledHandshakes;
    }
    bool waitForJoin(int timeoutMs);
    // Plays the fault; true once the client has come through it as it
    // should: the sentinel telemetry of radio 1 relayed to sentinel, a new
    // connection after the drop, every challenge answered, or, for the
    // connection closed after each join, five joins spread by the backoff;
    // a flood is only started.
    bool play(QUdpSocket &sentinel, int timeoutMs);
    QString lastProblem() const { return _problem; }

private:
    bool relaysSentinel(QUdpSocket &sentinel, int timeoutMs);
    bool reconnects(int timeoutMs);

    Fault _fault;
    int _count;
    ScriptedService _service;
    std::unique_ptr<SilentHost> _silentHost;
    QString _problem;
};

} // namespace kv::test
