#include "SessionState.h"

namespace kv {

namespace {

using Phase = SessionState::Phase;
using Reason = SessionState::Reason;
using Kind = SessionEvent::Kind;

// The state with a new phase and reason; the streak counts the reason in a row.
SessionState with(SessionState state, Phase phase, Reason reason)
{
    state.streak = reason == Reason::None ? 0 : (reason == state.reason ? state.streak + 1 : 1);
    state.phase = phase;
    state.reason = reason;
    return state;
}

SessionState ended(const SessionState &state, Phase phase, Reason reason)
{
    SessionState next = with(state, phase, reason);
    next.team = -1;
    next.attempt = 0;
    // The run of a session that has ended is being stopped.
    if (next.ended())
        next.connection = ConnectionStatus::Disconnected;
    return next;
}

SessionState refused(const SessionState &state, Reason reason)
{
    // The service may still count a dropped connection of ours: the run ends
    // and the backoff tries the same team again.
    if (reason == Reason::TeamFull && state.joinedOnce)
        return with(state, state.phase, reason);
    return ended(state, Phase::LoggedOut, reason);
}

SessionState runEnded(const SessionState &state, const SessionEvent &event)
{
    SessionState next = state;
    next.connection = ConnectionStatus::Disconnected;
    if (!state.joinedOnce && !event.retry)
        return with(next, Phase::Disconnected, Reason::Dropped);
    // A full team's streak counts its refusals, not the runs they end.
    if (state.reason != Reason::TeamFull)
        next = with(next, Phase::Reconnecting, Reason::Dropped);
    next.phase = Phase::Reconnecting;
    next.attempt = event.attempt;
    next.reconnectAt = event.reconnectAt;
    return next;
}

SessionState step(const SessionState &state, const SessionEvent &event)
{
    if (event.kind == Kind::LogIn) {
        SessionState fresh;
        fresh.phase = Phase::Connecting;
        return fresh;
    }
    if (event.kind == Kind::LogOut) {
        SessionState out;
        out.reason = Reason::LoggedOut;
        out.streak = 1;
        return out;
    }
    // What arrives after the end belongs to the run that ended.
    if (state.ended())
        return state;

    switch (event.kind) {
    case Kind::TeamsListed:
        // A rejoin joins the team it had; a list repeated while the team is
        // chosen, or while joined, changes nothing.
        if (state.phase == Phase::Connecting && state.team < 0)
            return with(state, Phase::ChoosingTeam, Reason::None);
        return state;
    case Kind::TeamChosen:
        if (state.phase != Phase::ChoosingTeam)
            return state;
        {
            SessionState next = with(state, Phase::Connecting, Reason::None);
            next.team = event.team;
            return next;
        }
    case Kind::NoTeamChosen:
        if (state.phase != Phase::ChoosingTeam)
            return state;
        return with(state, Phase::Teamless, Reason::NoTeamChosen);
    case Kind::NoTeam:
        if (state.phase != Phase::Connecting && state.phase != Phase::ChoosingTeam)
            return state;
        return ended(state, Phase::Teamless, Reason::NoTeam);
    case Kind::Joined: {
        SessionState next = with(state, Phase::Joined, Reason::None);
        next.attempt = 0;
        next.joinedOnce = true;
        return next;
    }
    case Kind::Refused:
        return refused(state, event.refusal);
    case Kind::VersionRefused:
        return ended(state, Phase::OutOfDate, Reason::OutOfDate);
    case Kind::NotServed:
        // Nothing more comes of a login this client cannot serve; a joined
        // session goes on.
        if (state.phase == Phase::Joined)
            return state;
        return ended(state, Phase::LoggedOut, Reason::NotServed);
    case Kind::InvitationsEnded:
        if (state.phase != Phase::Teamless)
            return state;
        return ended(state, Phase::LoggedOut,
                     event.accepted ? Reason::InvitationsAccepted : state.reason);
    case Kind::RunConnecting:
    case Kind::RunConnected: {
        SessionState next = state;
        next.connection = event.kind == Kind::RunConnecting ? ConnectionStatus::Connecting
                                                            : ConnectionStatus::Connected;
        return next;
    }
    case Kind::RunEnded:
        return runEnded(state, event);
    case Kind::ReconnectStarted:
        if (state.phase != Phase::Reconnecting)
            return state;
        {
            SessionState next = state;
            next.phase = Phase::Connecting;
            return next;
        }
    case Kind::SwitchTeam:
        if (state.phase != Phase::Joined)
            return state;
        {
            SessionState next = with(state, Phase::Connecting, Reason::SwitchingTeam);
            next.team = event.team;
            return next;
        }
    case Kind::LogIn:
    case Kind::LogOut:
        break;
    }
    return state;
}

} // namespace

bool isRefusal(Reason reason)
{
    switch (reason) {
    case Reason::LoginRefused:
    case Reason::OutOfDate:
    case Reason::NoTeam:
    case Reason::NoTeamChosen:
    case Reason::TeamNotFound:
    case Reason::TeamNotYours:
    case Reason::TeamFull:
        return true;
    case Reason::None:
    case Reason::LoggedOut:
    case Reason::NotServed:
    case Reason::InvitationsAccepted:
    case Reason::Dropped:
    case Reason::SwitchingTeam:
        break;
    }
    return false;
}

bool SessionState::operator==(const SessionState &other) const
{
    return phase == other.phase && reason == other.reason && team == other.team &&
           attempt == other.attempt && streak == other.streak && joinedOnce == other.joinedOnce &&
           connection == other.connection && reconnectAt == other.reconnectAt;
}

SessionState nextState(const SessionState &state, const SessionEvent &event)
{
    SessionState next = step(state, event);
    // Only a scheduled attempt has a time.
    if (next.phase != Phase::Reconnecting)
        next.reconnectAt = -1;
    return next;
}

bool schedulesAttempt(const SessionState &before, const SessionState &after)
{
    return after.reconnectAt >= 0 && after.reconnectAt != before.reconnectAt;
}

std::optional<SessionRefusal> refusalOf(const SessionState &before, const SessionState &after)
{
    if (!isRefusal(after.reason))
        return std::nullopt;
    // A login without a team is refused as it becomes teamless; the others
    // each time the service answers so (the streak counts them).
    const bool noTeam = after.reason == Reason::NoTeam || after.reason == Reason::NoTeamChosen;
    if (noTeam ? after.phase != Phase::Teamless || before.phase == Phase::Teamless
               : after.reason == before.reason && after.streak == before.streak)
        return std::nullopt;
    SessionRefusal refusal{after.reason};
    refusal.rejoin = before.joinedOnce;
    refusal.final = after.ended();
    refusal.streak = after.streak;
    return refusal;
}

} // namespace kv
