/*
 * Runs nextState, which turns a state and an event into the next state, and refusalOf, which
 * compares two successive states, against tables of rows. Small builders make the states and
 * events and leave the fields they do not take at their defaults. Qt Test calls each _data slot to
 * fill a table, then runs the test of the same name once per row. Transition rows spell out the
 * complete expected state, so a field that a row does not mention is expected at its default.
 */
#include "SessionState.h"

#include <QTest>

using namespace kv;

using Phase = SessionState::Phase;
using Reason = SessionState::Reason;
using Kind = SessionEvent::Kind;

// QTest columns store their values by meta type, so the event type has to be declared to Qt. The
// macro must stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(kv::SessionEvent)

namespace {

// The defaults describe a login with nothing behind it, with team -1 for no team. The connection
// and reconnectAt fields have no parameter here; rows that need them change a finished state, as
// over() and waiting do below.
SessionState state(Phase phase, Reason reason = Reason::None, int32_t team = -1, int attempt = 0,
                   int streak = 0, bool joinedOnce = false)
{
    SessionState s;
    s.phase = phase;
    s.reason = reason;
    s.team = team;
    s.attempt = attempt;
    s.streak = streak;
    s.joinedOnce = joinedOnce;
    return s;
}

// Joined to team 7 after the first join.
SessionState joined(int32_t team = 7)
{
    // A join clears the reason, the attempt and the streak, so this one value is the expected
    // result of a first join and of a rejoin.
    return state(Phase::Joined, Reason::None, team, 0, 0, true);
}

SessionEvent happens(Kind kind)
{
    return SessionEvent{kind};
}

SessionEvent refused(Reason reason)
{
    SessionEvent e{Kind::Refused};
    e.refusal = reason;
    return e;
}

SessionEvent chosen(int32_t team)
{
    SessionEvent e{Kind::TeamChosen};
    e.team = team;
    return e;
}

// The attempt is the number of the one to come: runEnded(1) after a join leaves attempt 1 waiting.
// With retry set, a run that ends before the first join is tried again instead of ending
// Disconnected.
SessionEvent runEnded(int attempt, bool retry = false)
{
    SessionEvent e{Kind::RunEnded};
    e.attempt = attempt;
    e.retry = retry;
    return e;
}

SessionEvent invitationsEnded(bool accepted)
{
    SessionEvent e{Kind::InvitationsEnded};
    e.accepted = accepted;
    return e;
}

// Gives the text for a failed row, such as "Reconnecting/Dropped team 7 attempt 1 streak 1 joined
// once", followed by the connection as a number and the due time. A new field in SessionState
// belongs here too, or two unequal states could print alike.
QByteArray describe(const SessionState &s)
{
    return QByteArray(QMetaEnum::fromType<Phase>().valueToKey(int(s.phase))) + '/' +
           QMetaEnum::fromType<Reason>().valueToKey(int(s.reason)) + " team " +
           QByteArray::number(s.team) + " attempt " + QByteArray::number(s.attempt) + " streak " +
           QByteArray::number(s.streak) + (s.joinedOnce ? " joined once" : "") + " connection " +
           QByteArray::number(int(s.connection)) + " due " + QByteArray::number(s.reconnectAt);
}

} // namespace

// The session's transitions as a table: from, event, to.
class TestSessionState : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these slots by name. Renaming a test without its _data slot would leave its
    // QFETCH lines with no column to read.
    void transitions_data();
    void transitions();
    void refusalReported_data();
    void refusalReported();
    void stepsThatRefuseNothing_data();
    void stepsThatRefuseNothing();
};

void TestSessionState::transitions_data()
{
    QTest::addColumn<SessionState>("from");
    QTest::addColumn<SessionEvent>("event");
    QTest::addColumn<SessionState>("to");

    // The streak in these rows counts successive outcomes with the same reason. A different reason
    // starts it again at 1.
    const SessionState connecting = state(Phase::Connecting);
    const SessionState outOfDate = state(Phase::OutOfDate, Reason::OutOfDate, -1, 0, 1);
    // The first attempt after a drop from team 7, already under way.
    const SessionState rejoining = state(Phase::Connecting, Reason::Dropped, 7, 1, 1, true);
    // The same attempt after one answer that the team is full. The reason changed from Dropped to
    // TeamFull, so the streak is 1 and not 2.
    const SessionState fullOnce = state(Phase::Connecting, Reason::TeamFull, 7, 1, 1, true);

    // Every login starts afresh, whatever the last one left.
    QTest::newRow("login after out of date") << outOfDate << happens(Kind::LogIn) << connecting;
    // The team, the attempt, the streak and joinedOnce all have to go, although the phase is
    // Connecting on both sides.
    QTest::newRow("login after a full streak") << fullOnce << happens(Kind::LogIn) << connecting;
    QTest::newRow("logout while joined") << joined() << happens(Kind::LogOut)
                                         << state(Phase::LoggedOut, Reason::LoggedOut, -1, 0, 1);

    // Team choice.
    QTest::newRow("teams listed at login")
        << connecting << happens(Kind::TeamsListed) << state(Phase::ChoosingTeam);
    QTest::newRow("teams listed again while choosing")
        << state(Phase::ChoosingTeam) << happens(Kind::TeamsListed) << state(Phase::ChoosingTeam);
    // The rejoin already has its team, 7, so a list of teams must not open the choice again.
    QTest::newRow("teams listed at a rejoin")
        << rejoining << happens(Kind::TeamsListed) << rejoining;
    QTest::newRow("teams listed while joined")
        << joined() << happens(Kind::TeamsListed) << joined();
    QTest::newRow("team chosen") << state(Phase::ChoosingTeam) << chosen(9)
                                 << state(Phase::Connecting, Reason::None, 9);
    // The choice only makes sense while choosing; here it is dropped and the team stays -1.
    QTest::newRow("team chosen too late") << connecting << chosen(9) << connecting;
    QTest::newRow("no team chosen") << state(Phase::ChoosingTeam) << happens(Kind::NoTeamChosen)
                                    << state(Phase::Teamless, Reason::NoTeamChosen, -1, 0, 1);
    QTest::newRow("no team") << connecting << happens(Kind::NoTeam)
                             << state(Phase::Teamless, Reason::NoTeam, -1, 0, 1);
    QTest::newRow("joined") << state(Phase::Connecting, Reason::None, 7) << happens(Kind::Joined)
                            << joined();
    QTest::newRow("rejoined") << fullOnce << happens(Kind::Joined) << joined();

    // Invitations end a login without a team.
    QTest::newRow("invitations accepted")
        << state(Phase::Teamless, Reason::NoTeam, -1, 0, 1) << invitationsEnded(true)
        << state(Phase::LoggedOut, Reason::InvitationsAccepted, -1, 0, 1);
    // The reason stays NoTeam, so the streak goes from 1 to 2. In the row above the reason changes
    // and the streak starts at 1.
    QTest::newRow("invitations rejected or none")
        << state(Phase::Teamless, Reason::NoTeam, -1, 0, 1) << invitationsEnded(false)
        << state(Phase::LoggedOut, Reason::NoTeam, -1, 0, 2);
    QTest::newRow("invitations answered while joined")
        << joined() << invitationsEnded(true) << joined();

    // Refusals.
    QTest::newRow("login refused") << connecting << refused(Reason::LoginRefused)
                                   << state(Phase::LoggedOut, Reason::LoginRefused, -1, 0, 1);
    // An end by refusal keeps joinedOnce, while a logout clears it.
    QTest::newRow("login refused at a rejoin")
        << rejoining << refused(Reason::LoginRefused)
        << state(Phase::LoggedOut, Reason::LoginRefused, -1, 0, 1, true);
    // Before the first join a full team ends the login and clears the team. At a rejoin, in the
    // next row, the same answer keeps the phase, team 7 and attempt 1.
    QTest::newRow("team full at the first join")
        << state(Phase::Connecting, Reason::None, 7) << refused(Reason::TeamFull)
        << state(Phase::LoggedOut, Reason::TeamFull, -1, 0, 1);
    QTest::newRow("team full at a rejoin") << rejoining << refused(Reason::TeamFull) << fullOnce;
    QTest::newRow("team full again") << fullOnce << refused(Reason::TeamFull)
                                     << state(Phase::Connecting, Reason::TeamFull, 7, 1, 2, true);
    // Having joined before does not help here: unlike a full team, this reason ends the session at
    // a rejoin as well.
    QTest::newRow("team not yours at a rejoin")
        << rejoining << refused(Reason::TeamNotYours)
        << state(Phase::LoggedOut, Reason::TeamNotYours, -1, 0, 1, true);
    QTest::newRow("version refused") << connecting << happens(Kind::VersionRefused) << outOfDate;
    QTest::newRow("version refused after a join")
        << rejoining << happens(Kind::VersionRefused)
        << state(Phase::OutOfDate, Reason::OutOfDate, -1, 0, 1, true);
    QTest::newRow("not served at login") << connecting << happens(Kind::NotServed)
                                         << state(Phase::LoggedOut, Reason::NotServed, -1, 0, 1);
    QTest::newRow("not served while joined") << joined() << happens(Kind::NotServed) << joined();

    // What arrives after the end changes nothing.
    QTest::newRow("run ends after out of date") << outOfDate << runEnded(1, true) << outOfDate;
    QTest::newRow("join after out of date") << outOfDate << happens(Kind::Joined) << outOfDate;
    QTest::newRow("refusal after logout")
        << state(Phase::LoggedOut, Reason::LoggedOut, -1, 0, 1) << refused(Reason::TeamFull)
        << state(Phase::LoggedOut, Reason::LoggedOut, -1, 0, 1);

    // Drops and reconnections.
    QTest::newRow("drop after a join")
        << joined() << runEnded(1) << state(Phase::Reconnecting, Reason::Dropped, 7, 1, 1, true);
    QTest::newRow("reconnection starts")
        << state(Phase::Reconnecting, Reason::Dropped, 7, 1, 1, true)
        << happens(Kind::ReconnectStarted) << rejoining;
    // The attempt comes from the event, the streak from the state: a drop after a drop makes 2.
    QTest::newRow("reconnection fails again")
        << rejoining << runEnded(2) << state(Phase::Reconnecting, Reason::Dropped, 7, 2, 2, true);
    // The refusal was counted when it arrived. The end of its run therefore keeps TeamFull with
    // streak 1, neither counting it twice nor replacing it by Dropped, and only takes over attempt
    // 2.
    QTest::newRow("run ended by a full team")
        << fullOnce << runEnded(2) << state(Phase::Reconnecting, Reason::TeamFull, 7, 2, 1, true);
    // Without a join or a retry there is no reconnection, so the event's attempt number is not
    // kept.
    QTest::newRow("drop before the first join")
        << connecting << runEnded(1) << state(Phase::Disconnected, Reason::Dropped, -1, 0, 1);
    QTest::newRow("drop before the first join, retried")
        << connecting << runEnded(1, true) << state(Phase::Reconnecting, Reason::Dropped, -1, 1, 1);
    QTest::newRow("teamless drop")
        << state(Phase::Teamless, Reason::NoTeam, -1, 0, 1) << runEnded(1)
        << state(Phase::Disconnected, Reason::Dropped, -1, 0, 1);

    // Switching teams.
    SessionEvent toBlue{Kind::SwitchTeam};
    toBlue.team = 9;
    QTest::newRow("switch team") << joined() << toBlue
                                 << state(Phase::Connecting, Reason::SwitchingTeam, 9, 0, 1, true);
    // A switch works from Joined, but during a rejoin it is ignored and the team stays 7.
    QTest::newRow("switch team while reconnecting") << rejoining << toBlue << rejoining;

    // The run's connection: made, kept through the login's steps, gone with
    // the run or as the session ends.
    const auto over = [](SessionState s, ConnectionStatus connection) {
        // The state is a copy, so the shared constants above stay as they are.
        s.connection = connection;
        return s;
    };
    QTest::newRow("connection being made") << connecting << happens(Kind::RunConnecting)
                                           << over(connecting, ConnectionStatus::Connecting);
    QTest::newRow("connection made")
        << over(rejoining, ConnectionStatus::Connecting) << happens(Kind::RunConnected)
        << over(rejoining, ConnectionStatus::Connected);
    QTest::newRow("joined on the connection")
        << over(state(Phase::Connecting, Reason::None, 7), ConnectionStatus::Connected)
        << happens(Kind::Joined) << over(joined(), ConnectionStatus::Connected);
    // Becoming teamless does not end the run, so the connection has to survive this step.
    QTest::newRow("teamless on the connection")
        << over(connecting, ConnectionStatus::Connected) << happens(Kind::NoTeam)
        << over(state(Phase::Teamless, Reason::NoTeam, -1, 0, 1), ConnectionStatus::Connected);
    QTest::newRow("connection gone with the run")
        << over(joined(), ConnectionStatus::Connected) << runEnded(1)
        << state(Phase::Reconnecting, Reason::Dropped, 7, 1, 1, true);
    // The expected state is built without over(), which means that the connection must be back at
    // its default. The run need not end first.
    QTest::newRow("connection given up with a refusal")
        << over(connecting, ConnectionStatus::Connected) << refused(Reason::LoginRefused)
        << state(Phase::LoggedOut, Reason::LoginRefused, -1, 0, 1);
    QTest::newRow("connection given up out of date")
        << over(connecting, ConnectionStatus::Connected) << happens(Kind::VersionRefused)
        << outOfDate;
    QTest::newRow("connection after the end")
        << outOfDate << happens(Kind::RunConnected) << outOfDate;

    // A scheduled attempt carries its time while it waits, and only then.
    SessionEvent dueAt5s = runEnded(1);
    // Any time other than the default would do; it only has to turn up unchanged in waiting.
    dueAt5s.reconnectAt = 5000;
    SessionState waiting = state(Phase::Reconnecting, Reason::Dropped, 7, 1, 1, true);
    waiting.reconnectAt = 5000;
    QTest::newRow("attempt scheduled") << joined() << dueAt5s << waiting;
    // The expected state, rejoining, never had a time set, so a reconnectAt left over from waiting
    // would show as a difference.
    QTest::newRow("scheduled attempt starts")
        << waiting << happens(Kind::ReconnectStarted) << rejoining;
    QTest::newRow("logout while an attempt waits")
        << waiting << happens(Kind::LogOut) << state(Phase::LoggedOut, Reason::LoggedOut, -1, 0, 1);
    // The event names a time, yet the login ends, so neither the time nor the attempt may remain.
    QTest::newRow("no attempt before the first join")
        << connecting << dueAt5s << state(Phase::Disconnected, Reason::Dropped, -1, 0, 1);
}

void TestSessionState::transitions()
{
    QFETCH(SessionState, from);
    QFETCH(SessionEvent, event);
    QFETCH(SessionState, to);
    const SessionState next = nextState(from, event);
    QVERIFY2(next == to, describe(next) + " instead of " + describe(to));
}

void TestSessionState::refusalReported_data()
{
    QTest::addColumn<SessionState>("before");
    QTest::addColumn<SessionState>("after");
    // Holds a Reason as an int, not an event's Kind.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("rejoin");
    // True where the refusal ends the session, false where a rejoin goes on or a teamless login
    // remains open.
    QTest::addColumn<bool>("final");
    QTest::addColumn<int>("streak");

    QTest::newRow("login refused")
        << state(Phase::Connecting) << state(Phase::LoggedOut, Reason::LoginRefused, -1, 0, 1)
        << int(Reason::LoginRefused) << false << true << 1;
    // The phase, reason, team and attempt are equal on both sides. Only the streak, going from 1
    // to 2, shows that a second answer came.
    QTest::newRow("second full answer at a rejoin")
        << state(Phase::Connecting, Reason::TeamFull, 7, 2, 1, true)
        << state(Phase::Connecting, Reason::TeamFull, 7, 2, 2, true) << int(Reason::TeamFull)
        << true << false << 2;
    QTest::newRow("no team") << state(Phase::Connecting)
                             << state(Phase::Teamless, Reason::NoTeam, -1, 0, 1)
                             << int(Reason::NoTeam) << false << false << 1;
    QTest::newRow("out of date after a join")
        << state(Phase::Connecting, Reason::Dropped, 7, 1, 1, true)
        << state(Phase::OutOfDate, Reason::OutOfDate, -1, 0, 1, true) << int(Reason::OutOfDate)
        << true << true << 1;
}

void TestSessionState::refusalReported()
{
    QFETCH(SessionState, before);
    QFETCH(SessionState, after);
    QFETCH(int, kind);
    QFETCH(bool, rejoin);
    QFETCH(bool, final);
    QFETCH(int, streak);
    const std::optional<SessionRefusal> reported = refusalOf(before, after);
    // QVERIFY returns from the test when it fails, so the optional is only dereferenced below when
    // it holds a value.
    QVERIFY(reported);
    const SessionRefusal refusal = *reported;
    QCOMPARE(int(refusal.reason), kind);
    QCOMPARE(refusal.rejoin, rejoin);
    QCOMPARE(refusal.final, final);
    QCOMPARE(refusal.streak, streak);
}

// Each row is a step after which refusalOf must stay silent, even where the new state still
// carries a refusal's reason.
void TestSessionState::stepsThatRefuseNothing_data()
{
    QTest::addColumn<SessionState>("before");
    QTest::addColumn<SessionEvent>("event");

    const SessionState fullOnce = state(Phase::Connecting, Reason::TeamFull, 7, 1, 1, true);
    QTest::newRow("join") << state(Phase::Connecting) << happens(Kind::Joined);
    QTest::newRow("log out") << joined() << happens(Kind::LogOut);
    QTest::newRow("drop") << joined() << runEnded(1);
    // The state keeps TeamFull with streak 1 while the attempt moves to 2. Looking at the reason
    // alone would report the same refusal twice.
    QTest::newRow("run ended by a full team") << fullOnce << runEnded(2);
    QTest::newRow("attempt after a full team")
        << state(Phase::Reconnecting, Reason::TeamFull, 7, 2, 1, true)
        << happens(Kind::ReconnectStarted);
    // The missing team was reported when the login became teamless. Rejected invitations raise the
    // NoTeam streak from 1 to 2, so a higher streak must not count as a refusal by itself.
    QTest::newRow("teamless login ends with its invitations")
        << state(Phase::Teamless, Reason::NoTeam, -1, 0, 1) << happens(Kind::InvitationsEnded);
    QTest::newRow("refused after the end")
        << state(Phase::LoggedOut, Reason::LoginRefused, -1, 0, 1) << refused(Reason::TeamNotFound);
    // This ends the login with a reason of its own, NotServed, but it is not reported as a
    // refusal.
    QTest::newRow("not served") << state(Phase::Connecting) << happens(Kind::NotServed);
    // The service repeating its answer: the login became teamless once.
    QTest::newRow("no team again")
        << state(Phase::Teamless, Reason::NoTeam, -1, 0, 1) << happens(Kind::NoTeam);
    QTest::newRow("no team after the end")
        << state(Phase::LoggedOut, Reason::NoTeam, -1, 0, 2) << happens(Kind::NoTeam);
}

void TestSessionState::stepsThatRefuseNothing()
{
    QFETCH(SessionState, before);
    QFETCH(SessionEvent, event);
    // The second state comes from nextState and not from the table, so a failure here can lie in
    // either function.
    QVERIFY(!refusalOf(before, nextState(before, event)));
}

// Provides a main with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(TestSessionState)
#include "tst_sessionstate.moc"
