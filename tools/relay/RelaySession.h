#pragma once

#include "InterfaceEntry.h"
#include "OutageAttempts.h"
#include "RadioTotals.h"
#include "RelayOptions.h"
#include "Session.h"
#include "SessionFrontEnd.h"

#include <QBasicTimer>
#include <QObject>

#include <cstdint>
#include <functional>

namespace kv {

// The unattended front-end of a session: follows its options where the
// window would ask, and reports as status lines what the window would show.
class RelaySession : public QObject, private SessionFrontEnd
{
    Q_OBJECT

public:
    enum ExitCode
    {
        ExitStopped = 0,
        ExitUsage = 1,
        ExitLoginRefused = 2,
        ExitNoTeam = 3,
        ExitNoInterface = 4,
    };

    using Printer = std::function<void(const QString &line)>;

    // The telemetry-server configuration goes into serverConfigDirectory (the
    // relay's state folder); empty: the working directory.
    RelaySession(const RelayOptions &options, const InterfaceEntry &interfaceEntry,
                 const QString &serverConfigDirectory, Printer print, QObject *parent = nullptr);

    void start();
    // Ends the session: stops the worker, whose run's end sends what has
    // arrived and closes the sender.
    void shutdown();

    const Session &session() const { return _session; }
    Session &session() { return _session; }

signals:
    // The session cannot go on (a refused login or team); not emitted by
    // shutdown().
    void finished(int exitCode);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // SessionFrontEnd
    void teamChoiceNeeded(const ClusterVector_t &teams) override;
    void passwordChangeDemanded(const QString &old) override;

    void connectSession();
    // Says why on the console; ends the relay where nothing follows.
    void reportRefusal(const SessionRefusal &refusal);
    void reportAttempt(const SessionState &state);
    void onJoined(const Int32List_t &serials, cluster_security_level sec, bool first);
    void onInvites(const ClusterVector_t &invites);
    void finish(int exitCode);
    void printTraffic();

    RelayOptions _options;
    InterfaceEntry _interface;
    Printer _print;
    Session _session;
    OutageAttempts _attempts{_session};
    QBasicTimer _statsTimer;
    bool _finished = false;
    // An account without a team: its invitations are named before the end.
    bool _awaitingInvites = false;
    QBasicTimer _invitesTimer;
    // Why the options name no team of the account's, for the refusal line.
    QString _noTeamReason;
    RadioTotals _traffic; // since the last join
};

} // namespace kv
