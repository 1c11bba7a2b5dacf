#pragma once

#include <QMetaType>
#include <QObject>

#include <cstdint>
#include <optional>

namespace kv {

// Where the connection of the session's current run is.
enum class ConnectionStatus : int32_t
{
    Connecting = 1,
    Connected = 2,
    Disconnected = 3,
};

// Where a session is. One value, changed only by nextState(): the front-ends
// render it and keep nothing of their own about the connection.
struct SessionState
{
    Q_GADGET

public:
    enum class Phase
    {
        LoggedOut,    // no login, or the last one ended (reason says why)
        Connecting,   // a run is under way and no team is joined
        ChoosingTeam, // the front-end chooses out of the account's teams
        Teamless,     // logged in without a team: the invitations are reviewed
        Joined,       // a team is joined and telemetry is relayed
        Reconnecting, // the next attempt is scheduled
        Disconnected, // the connection ended before a join; nothing restarts it
        OutOfDate,    // the service refused this client's protocol version
    };
    Q_ENUM(Phase)

    enum class Reason
    {
        None,
        LoggedOut,    // the front-end logged out
        LoginRefused, // the user name or password was refused
        OutOfDate,
        NoTeam,       // the account belongs to no team
        NoTeamChosen, // the front-end chose none of the account's teams
        TeamNotFound,
        TeamNotYours,
        TeamFull,
        NotServed,           // an account this client cannot serve
        InvitationsAccepted, // a teamless login ended with accepted invitations
        Dropped,             // the connection ended
        SwitchingTeam,       // the front-end asked for another team
    };
    Q_ENUM(Reason)

    Phase phase = Phase::LoggedOut;
    Reason reason = Reason::None;
    // The team joined, or to be joined by the run under way; -1: none yet.
    int32_t team = -1;
    // The reconnection attempt scheduled or under way since the last join.
    int attempt = 0;
    // The reason in a row, this time included; 0 without a reason.
    int streak = 0;
    // A team was joined since the login: drops are followed by reconnections.
    bool joinedOnce = false;
    // The connection of the run under way; Disconnected between runs and
    // once the session has ended.
    ConnectionStatus connection = ConnectionStatus::Disconnected;
    // When the scheduled reconnection attempt is due, in milliseconds on the
    // session's clock; -1 unless the phase is Reconnecting.
    int64_t reconnectAt = -1;

    // No reconnection follows until a fresh login.
    bool ended() const { return phase == Phase::LoggedOut || phase == Phase::OutOfDate; }

    bool operator==(const SessionState &other) const;
    bool operator!=(const SessionState &other) const { return !(*this == other); }
};

// What the service, or the front-end, refused at a step of the session.
struct SessionRefusal
{
    // One of the reasons isRefusal() holds for.
    SessionState::Reason reason;
    // Refused at a rejoin after a drop, not at the first join.
    bool rejoin = false;
    // No further attempt follows: a fresh login is needed.
    bool final = true;
    // Refusals of this reason in a row, this one included (1: the first).
    int streak = 1;
};

// What happens to a session.
struct SessionEvent
{
    enum class Kind
    {
        LogIn,
        LogOut,
        TeamsListed,
        TeamChosen, // team: the choice
        NoTeamChosen,
        NoTeam,
        Joined,
        Refused, // refusal: what the service refused
        VersionRefused,
        NotServed,
        InvitationsEnded, // accepted: whether they were accepted
        RunConnecting,    // the run's connection is being made
        RunConnected,     // the run's connection is made; the login follows
        RunEnded, // attempt: the one scheduled, due at reconnectAt; retry: retried before a first
                  // join
        ReconnectStarted,
        SwitchTeam, // team: the one to join
    };

    Kind kind;
    SessionState::Reason refusal = SessionState::Reason::LoginRefused;
    int32_t team = -1;
    int attempt = 0;
    int64_t reconnectAt = -1;
    bool retry = false;
    bool accepted = false;
};

// The one transition function of the session.
SessionState nextState(const SessionState &state, const SessionEvent &event);

// The reasons that name a refusal: a login refused, a version refused, no
// team, a team not joined.
bool isRefusal(SessionState::Reason reason);

// Whether the step from before to after schedules a reconnection attempt,
// due at after.reconnectAt.
bool schedulesAttempt(const SessionState &before, const SessionState &after);

// The refusal that the step from before to after reports; none when the step
// refuses nothing.
std::optional<SessionRefusal> refusalOf(const SessionState &before, const SessionState &after);

} // namespace kv

Q_DECLARE_METATYPE(kv::SessionState)
Q_DECLARE_METATYPE(kv::ConnectionStatus)
