/*
 * Runs a Session and its WorkerClient against a scripted service on the loopback network and
 * checks the phases, refusals, retries and relayed datagrams that follow. init() starts a fresh
 * service, createSession() wires a session to it and to the scripted front-end, and a test edits
 * service->script before the step that is to meet it. The service and the worker run in real time
 * and are waited for, while backoff, keepalives and traffic refresh follow a ManualClock that a
 * test advances. cleanup() logs out and waits for runEnded before it destroys the session and then
 * the service.
 */
#include "ManualClock.h"
#include "ScriptedService.h"
#include "Session.h"
#include "SessionFrontEnd.h"
#include "WaitUntil.h"
#include "WorkerClient.h"

#include <QNetworkDatagram>
#include <QNetworkProxyFactory>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

using namespace kv;
using kv::test::ManualClock;
using kv::test::ScriptedService;
using kv::test::waitUntil;

// Lets a Reason be stored in a QVariant, which a column of test data requires.
Q_DECLARE_METATYPE(kv::SessionState::Reason)

namespace {

// Advancing the clock by this much brings a joined session one keepalive tick.
constexpr int KEEPALIVE_MS = KeepaliveWatch::KEEPALIVE_INTERVAL_MS;

// How a joined session loses its connection.
enum class Loss
{
    Drop,
    KeepaliveSilence,
    GarbledPacket,
};

// The reconnection attempts the session's steps schedule, in order.
class ScheduledAttempts : public QObject
{
public:
    struct Attempt
    {
        // 0 for a retry that starts at once.
        int delayMs;
        // The attempt's place in the current streak, counted from 1.
        int attempt;
    };

    explicit ScheduledAttempts(const Session &session)
    {
        // Runs inside the step itself, before a test can move the clock, so the remaining time
        // read here is the attempt's whole delay. It is asked for the signal's own state, which
        // belongs to the step being recorded.
        connect(&session, &Session::stateChanged, this,
                [this, &session](const SessionState &state, const SessionState &before) {
                    if (schedulesAttempt(before, state))
                        _attempts.append({int(session.reconnectRemainingMs(state)), state.attempt});
                });
    }

    qsizetype size() const { return _attempts.size(); }
    bool isEmpty() const { return _attempts.isEmpty(); }
    // first(), last() and at() need an entry to exist, so a test first waits for size() or for an
    // event that comes after the attempt.
    const Attempt &first() const { return _attempts.first(); }
    const Attempt &last() const { return _attempts.last(); }
    const Attempt &at(qsizetype i) const { return _attempts.at(i); }

private:
    QList<Attempt> _attempts;
};

// Answers the session's questions by script and records what it was told.
class ScriptedFrontEnd : public SessionFrontEnd
{
public:
    // The index of the team to choose; negative: none.
    int choice = 0;
    // A rejoin or a team switch leaves this unchanged, as the session then knows its team already.
    int teamQuestions = 0;
    QList<SessionRefusal> refusals;
    // The old password that came with each demand, in order.
    QStringList demandedChanges;
    // When empty, a demand is recorded but gets no answer.
    std::function<void(const QString &old)> answerDemand;
    // Not owned. createSession() sets it once the session exists, because the session's
    // constructor needs the front-end first.
    Session *session = nullptr;
    // Runs once while the front-end chooses.
    std::function<void()> whileChoosing;
    // Runs inside the refusal's step, as a window's message box would.
    std::function<void()> whileReporting;

    // Answers later, as a dialog would.
    void teamChoiceNeeded(const ClusterVector_t &teams) override
    {
        ++teamQuestions;
        // The answer runs from the event loop, after this call has returned, so the list is
        // captured by value.
        QTimer::singleShot(0, [this, teams] {
            if (whileChoosing)
                std::exchange(whileChoosing, nullptr)();
            // A negative choice and an index past the end of the list both answer that no team was
            // chosen.
            if (choice < 0 || choice >= int(teams.size()))
                session->chooseTeam(std::nullopt);
            else
                session->chooseTeam(teams[size_t(choice)]);
        });
    }
    void passwordChangeDemanded(const QString &old) override
    {
        demandedChanges.append(old);
        if (answerDemand)
            answerDemand(old);
    }
    // The session's steps, as a front-end renders them.
    void stepped(const SessionState &state, const SessionState &before)
    {
        // A refusal is no signal of its own: it is derived from the two states around a step, and
        // most steps yield none.
        const std::optional<SessionRefusal> refusal = refusalOf(before, state);
        if (!refusal)
            return;
        // Recorded before the hook runs, since the hook may wait in an event loop and let further
        // steps in.
        refusals.append(*refusal);
        if (whileReporting)
            whileReporting();
    }
};

// A free port with room above it for the radios' ports.
uint16_t freeUdpPort()
{
    // The probe closes on return, so the port is free but not reserved. The limit leaves room for
    // the radios: the highest base, 59999, puts radio 102 at 60101. After 64 failed tries the
    // result is 0, which eachRunEndLeavesNoSenderBehind() checks for.
    for (int attempt = 0; attempt < 64; ++attempt) {
        QUdpSocket probe;
        if (probe.bind(QHostAddress::LocalHost, 0) && probe.localPort() < 60000)
            return probe.localPort();
    }
    return 0;
}

} // namespace

// The session rules, shared by both front-ends, against the scripted service.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void joinRefusal_data();
    void joinRefusal();
    void lostConnectionRejoinsSameTeam_data();
    void lostConnectionRejoinsSameTeam();
    void answeredKeepalivesKeepTheConnection();
    void loginAnswers_data();
    void loginAnswers();
    void teamlessLoginEndsWithItsInvitations_data();
    void teamlessLoginEndsWithItsInvitations();
    void passwordChangeAskedOfFrontEnd();
    void passwordChangedWhileJoinedHoldsForTheRejoin();
    void outOfDateUntilFreshLogin();
    void unreachableServiceBeforeFirstJoin_data();
    void unreachableServiceBeforeFirstJoin();
    void logOutStopsReconnection_data();
    void logOutStopsReconnection();
    void retryNowSkipsTheWait();
    void failedRetryNowWaitsTheFirstStep();
    void causeInWords_data();
    void causeInWords();
    void switchTeamJoinsTheChosenTeam();
    void replacedRunsLateSignalsAreIgnored_data();
    void replacedRunsLateSignalsAreIgnored();
    void teamListRepeatedWhileChoosing();
    void refreshBroughtForwardTakesTheCounts();
    void eachRunEndLeavesNoSenderBehind_data();
    void eachRunEndLeavesNoSenderBehind();

private:
    void createSession(bool retryBeforeFirstJoin = false);
    void logIn(const QString &address = QStringLiteral("127.0.0.1"));
    void logInAndJoin(const QString &address = QStringLiteral("127.0.0.1"));
    bool waitForState(SessionState::Phase phase);
    // Ticks the keepalives of a joined session past their limit, unanswered.
    void tickPastTheKeepaliveLimit();
    // Moves the session's clock past the backoff's longest wait.
    void outwaitTheBackoff() { clock->advance(2 * ReconnectBackoff::MAX_DELAY_MS); }
    // Found by type among the session's children, so the pointer is good only as long as the
    // session is.
    WorkerClient *worker() const { return session->findChild<WorkerClient *>(); }

    std::unique_ptr<ScriptedService> service;
    // The session's time, which moves only when a test advances it.
    std::shared_ptr<ManualClock> clock;
    // Declared before the session, which calls it, so that it is destroyed after it.
    ScriptedFrontEnd frontEnd;
    std::unique_ptr<Session> session;
    // The worker's last run has ended and said so.
    bool runEnded = true;
    // A radio's datagrams leave from this port and go to this port plus the radio's number: with
    // base 50000, radio 101 gets them from port 50000 on port 50101.
    uint16_t udpBasePort = 0;
};

void TestSession::initTestCase()
{
    // A proxy configured on the machine would otherwise apply to the loopback connections as well.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    qRegisterMetaType<kv::SessionState>();
    // Qt guards this thread's posted-event list with a lock ThreadSanitizer
    // cannot see: grown once here, the workers' posts never reallocate it
    // while this thread takes events out.
    QObject receiver;
    for (int i = 0; i < 1024; ++i)
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&receiver);
}

void TestSession::init()
{
    // QtTest calls init() before each data row too, so a row never sees the script an earlier one
    // has edited.
    service = std::make_unique<ScriptedService>();
    QVERIFY(service->listen());
    // Assigned in place, so the counters, records and hooks start afresh while the object's
    // address stays the same.
    frontEnd = ScriptedFrontEnd();
}

void TestSession::cleanup()
{
    // The last run ends, and its end is delivered, before the session goes.
    if (session) {
        // QtTest also comes here after a failed check, so the session may be in any phase at this
        // point, even waiting to reconnect.
        session->logOut();
        QVERIFY(waitUntil([&] { return runEnded; }));
    }
    session.reset();
    service.reset();
}

// Needs a service that has listened once, for its port. The clock is new with each session, and
// both connections below are made before any login, so no step or status goes by unseen.
void TestSession::createSession(bool retryBeforeFirstJoin)
{
    SessionConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = service->port();
    udpBasePort = freeUdpPort();
    config.udpBasePort = udpBasePort;
    config.retryBeforeFirstJoin = retryBeforeFirstJoin;
    clock = std::make_shared<ManualClock>();
    config.clock = clock;
    config.downloadAddress = QStringLiteral("https://dl.example.org");
    session = std::make_unique<Session>(config, frontEnd);
    frontEnd.session = session.get();
    // A front-end learns of the steps through this signal, not through a SessionFrontEnd call. It
    // is connected before a test's own spies and ScheduledAttempts, so it is told of a step before
    // they are.
    connect(session.get(), &Session::stateChanged, this,
            [this](const SessionState &state, const SessionState &before) {
                frontEnd.stepped(state, before);
            });
    // Without a login there is no run whose end cleanup() could wait for.
    runEnded = true;
    // A status other than Disconnected clears the flag. It is set again when the end has been
    // delivered to this thread, which can be later than the end of the worker's thread.
    connect(worker(), &WorkerClient::status, this, [this](WorkerClient::Status status) {
        runEnded = status == WorkerClient::Disconnected;
    });
}

// Starts a login and returns without waiting for its outcome. A check that fails in here, or in
// the other helpers, returns from the helper and not from the test that called it.
void TestSession::logIn(const QString &address)
{
    LoginRequest request;
    request.user = QStringLiteral("ada@example.org");
    request.password = QStringLiteral("Demo-pass1");
    request.interfaceEntry = InterfaceEntry{QStringLiteral("test-") + address, address};
    QVERIFY(session->logIn(request));
}

void TestSession::logInAndJoin(const QString &address)
{
    QSignalSpy joined(session.get(), &Session::joined);
    logIn(address);
    QVERIFY(joined.wait(10000));
    // The third argument is true at the first join of a login. A rejoin and a team switch are
    // expected to give false.
    QCOMPARE(joined.first().at(2).toBool(), true);
    QCOMPARE(session->phase(), SessionState::Phase::Joined);
}

// A phase the session is already in satisfies this at once. After a drop, a test therefore waits
// for something new first, such as the second JOIN_CLUSTER, as the session may still be in Joined
// from before.
bool TestSession::waitForState(SessionState::Phase phase)
{
    return waitUntil([&] { return session->phase() == phase; });
}

void TestSession::tickPastTheKeepaliveLimit()
{
    QSignalSpy lost(session.get(), &Session::keepaliveLost);
    // The script has to leave keepalives unanswered, or the answers would reset the count. Waiting
    // for each one at the service keeps the ticks and the messages in step, and the totals fit
    // only if no keepalive was sent before.
    for (int tick = 1; tick <= KeepaliveWatch::KEEPALIVE_LIMIT; ++tick) {
        clock->advance(KEEPALIVE_MS);
        QVERIFY(service->waitFor(MessageType::KEEPALIVE, tick));
    }
    QVERIFY(lost.isEmpty());
    // The next tick gives the connection up.
    clock->advance(KEEPALIVE_MS);
    // The loss is reported from within advance(), so there is nothing to wait for.
    QCOMPARE(lost.size(), 1);
}

void TestSession::joinRefusal_data()
{
    QTest::addColumn<int>("join");
    QTest::addColumn<SessionState::Reason>("kind");
    QTest::addColumn<bool>("rejoin");
    QTest::addColumn<bool>("final");
    QTest::addColumn<bool>("loginNeeded");

    const struct
    {
        const char *name;
        ScriptedService::Join join;
        SessionState::Reason kind;
    } refusals[] = {
        {"not found", ScriptedService::Join::NotFound, SessionState::Reason::TeamNotFound},
        {"not yours", ScriptedService::Join::NotYours, SessionState::Reason::TeamNotYours},
        {"full", ScriptedService::Join::Full, SessionState::Reason::TeamFull},
    };
    // Each refusal gives two rows. At the first join all three are final. At a rejoin only the
    // full team is retried, and the other two end the session with a fresh login to offer.
    for (const auto &r : refusals) {
        QTest::addRow("%s at the first join", r.name)
            << int(r.join) << r.kind << false << true << false;
        // A full team at a rejoin may count our dropped connection: retried.
        const bool full = r.kind == SessionState::Reason::TeamFull;
        QTest::addRow("%s at a rejoin", r.name) << int(r.join) << r.kind << true << !full << !full;
    }
}

void TestSession::joinRefusal()
{
    QFETCH(int, join);
    QFETCH(SessionState::Reason, kind);
    QFETCH(bool, rejoin);
    QFETCH(bool, final);
    QFETCH(bool, loginNeeded);
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    createSession();
    ScheduledAttempts scheduled(*session);
    if (rejoin) {
        logInAndJoin();
        // Changed between the join and the drop: the first join has succeeded, and the rejoin is
        // the one refused.
        service->script.join = static_cast<ScriptedService::Join>(join);
        service->dropConnections();
    } else {
        service->script.join = static_cast<ScriptedService::Join>(join);
        logIn();
    }
    QVERIFY(waitUntil([&] { return !frontEnd.refusals.isEmpty(); }));
    const SessionRefusal refusal = frontEnd.refusals.first();
    QCOMPARE(refusal.reason, kind);
    QCOMPARE(refusal.rejoin, rejoin);
    QCOMPARE(refusal.final, final);
    QCOMPARE(refusal.streak, 1);
    // The single question is that of the first login; the rejoin went for the known team without
    // asking.
    QCOMPARE(frontEnd.teamQuestions, 1);

    if (final) {
        QVERIFY(waitForState(SessionState::Phase::LoggedOut));
        // The worker's thread can be over while its last status is still queued for this thread,
        // so the two are waited for separately.
        QVERIFY(waitUntil([&] { return !worker()->isRunning(); }));
        QVERIFY(waitUntil([&] { return runEnded; }));
        // After a join the front-end offers a fresh login.
        QCOMPARE(session->state().joinedOnce, loginNeeded);
        QCOMPARE(scheduled.size(), rejoin ? 1 : 0); // the one after the drop
        return;
    }
    // Retried with the backoff: the next attempt, 1 s later, is the streak's second.
    QVERIFY(waitUntil([&] { return scheduled.size() == 2; }));
    QCOMPARE(session->phase(), SessionState::Phase::Reconnecting);
    QCOMPARE(session->state().reason, SessionState::Reason::TeamFull);
    // Entry 0 is the retry at once after the drop, entry 1 the wait after the refusal. With a
    // first step of 1000 ms the delay has to lie between 800 and 1200.
    const int delay = scheduled.at(1).delayMs;
    QVERIFY2(delay >= ReconnectBackoff::INITIAL_DELAY_MS * 8 / 10 &&
                 delay <= ReconnectBackoff::INITIAL_DELAY_MS * 12 / 10,
             qPrintable(QString::number(delay)));
    QCOMPARE(scheduled.at(1).attempt, 2);
    // One millisecond short of the delay the session still waits. The last millisecond starts the
    // attempt within advance(), so the phase can be checked directly.
    clock->advance(delay - 1);
    QCOMPARE(session->phase(), SessionState::Phase::Reconnecting);
    QCOMPARE(session->reconnectRemainingMs(), 1);
    clock->advance(1);
    QCOMPARE(session->phase(), SessionState::Phase::Connecting);
    QVERIFY(waitUntil([&] { return frontEnd.refusals.size() == 2; }));
    QCOMPARE(frontEnd.refusals.at(1).streak, 2);
    QVERIFY(waitUntil([&] { return scheduled.size() == 3; }));
    QVERIFY(!session->state().ended());

    // A join ends the streak; the same team is joined, and nothing is asked.
    service->script.join = ScriptedService::Join::Radios;
    QSignalSpy joined(session.get(), &Session::joined);
    clock->advance(scheduled.at(2).delayMs);
    QVERIFY(joined.wait(10000));
    QCOMPARE(joined.first().at(2).toBool(), false);
    // Choice 0 picked Red, so the rejoin has to name team 7.
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 7u);
    QCOMPARE(frontEnd.teamQuestions, 1);
    QVERIFY(session->reconnections() >= 1);
}

void TestSession::lostConnectionRejoinsSameTeam_data()
{
    QTest::addColumn<int>("loss");
    QTest::addColumn<ConnectionCause>("cause");
    QTest::newRow("drop") << int(Loss::Drop) << ConnectionCause::Closed;
    QTest::newRow("keepalive loss") << int(Loss::KeepaliveSilence) << ConnectionCause::NoAnswer;
    // The worker reads on past a packet it cannot unpack; the session ends the run.
    QTest::newRow("garbled packet") << int(Loss::GarbledPacket) << ConnectionCause::Garbled;
}

void TestSession::lostConnectionRejoinsSameTeam()
{
    QFETCH(int, loss);
    QFETCH(ConnectionCause, cause);
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    // Blue, the second team: a rejoin that fell back on the first in the list would ask for 7
    // instead of 9.
    frontEnd.choice = 1;
    service->script.answerKeepalive = loss != int(Loss::KeepaliveSilence);
    createSession();
    QSignalSpy lost(session.get(), &Session::keepaliveLost);
    QSignalSpy failed(session.get(), &Session::connectionFailed);
    ScheduledAttempts scheduled(*session);
    logInAndJoin();
    if (loss == int(Loss::Drop)) {
        service->dropConnections();
    } else if (loss == int(Loss::KeepaliveSilence)) {
        tickPastTheKeepaliveLimit();
    } else if (loss == int(Loss::GarbledPacket)) {
        const PackedMessage packed = Message(code(MessageType::KEEPALIVE)).pack();
        // A copy of the packed message, so that one bit can be changed before it is sent as raw
        // bytes.
        QByteArray bytes(reinterpret_cast<const char *>(packed.data.get()), int(packed.size));
        bytes[12] = char(bytes[12] ^ 0x01); // the CRC no longer matches
        service->sendRaw(bytes);
    }
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2, 15000));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 9u);
    QVERIFY(waitForState(SessionState::Phase::Joined));
    QCOMPARE(lost.size(), loss == int(Loss::KeepaliveSilence) ? 1 : 0);
    // The loss is reported once, with its own cause; the end of the run that follows adds no
    // second failure.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().value<ConnectionCause>(), cause);
    QCOMPARE(scheduled.first().delayMs, 0);
    QCOMPARE(scheduled.first().attempt, 1);
    QCOMPARE(frontEnd.teamQuestions, 1);
    QVERIFY(frontEnd.refusals.isEmpty());
    QCOMPARE(session->reconnections(), 1);
    QCOMPARE(session->teamName(), QStringLiteral("Blue"));
}

// However many ticks go by, answered keepalives never add up to a loss.
void TestSession::answeredKeepalivesKeepTheConnection()
{
    createSession();
    QSignalSpy lost(session.get(), &Session::keepaliveLost);
    logInAndJoin();
    // The answers as this thread, and so the session, receives them.
    int answers = 0;
    // Declared after the counter and so destroyed before it, which cuts the connection while the
    // counter still exists.
    QObject answersSeen;
    connect(worker(), &WorkerClient::keepaliveReceived, &answersSeen, [&] { ++answers; });
    // Twice the limit: if answers did not reset the count, the session would give up about
    // halfway.
    for (int tick = 1; tick <= 2 * KeepaliveWatch::KEEPALIVE_LIMIT; ++tick) {
        clock->advance(KEEPALIVE_MS);
        QVERIFY(service->waitFor(MessageType::KEEPALIVE, tick));
        // An answer resets the count only when it reaches this thread. Advancing before that could
        // let answered keepalives add up as missed.
        QVERIFY(waitUntil([&] { return answers == tick; }));
    }
    QVERIFY(lost.isEmpty());
    QCOMPARE(session->phase(), SessionState::Phase::Joined);
    // Still the first connection, so there was no loss with a quick rejoin in between.
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestSession::loginAnswers_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("choice");
    QTest::addColumn<SessionState::Reason>("kind");
    QTest::addColumn<bool>("final");
    QTest::newRow("login refused")
        << int(ScriptedService::Login::Goodbye) << 0 << SessionState::Reason::LoginRefused << true;
    QTest::newRow("no team") << int(ScriptedService::Login::NoCluster) << 0
                             << SessionState::Reason::NoTeam << false;
    // Two teams are on offer here, and the choice of -1 turns both down.
    QTest::newRow("no team chosen") << int(ScriptedService::Login::Clusters) << -1
                                    << SessionState::Reason::NoTeamChosen << false;
}

void TestSession::loginAnswers()
{
    QFETCH(int, login);
    QFETCH(int, choice);
    QFETCH(SessionState::Reason, kind);
    QFETCH(bool, final);
    service->script.login = static_cast<ScriptedService::Login>(login);
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    frontEnd.choice = choice;
    // Retries before the first join are on, so a refusal taken for a lost connection would lead to
    // another attempt and a second accepted connection.
    createSession(true);
    QSignalSpy errors(session.get(), &Session::connectionError);
    // The service closes a refused login's connection while the refusal is
    // shown, and the run's end arrives then.
    if (final) {
        frontEnd.whileReporting = [this] {
            service->dropConnections();
            // This wait delivers events while the refusal's step is still being handled, so the
            // run's end reaches the session in the middle of its own step.
            QVERIFY(waitUntil([this] { return runEnded; }));
        };
    }
    logIn();
    QVERIFY(waitUntil([&] { return !frontEnd.refusals.isEmpty(); }));
    QCOMPARE(frontEnd.refusals.first().reason, kind);
    QCOMPARE(frontEnd.refusals.first().final, final);
    if (final) {
        QVERIFY(waitForState(SessionState::Phase::LoggedOut));
        QCOMPARE(session->state().reason, SessionState::Reason::LoginRefused);
        QCOMPARE(service->connectionsAccepted(), 1);
        // That close is no connection error.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    } else {
        // The account may be invited to a team: the invitations are asked
        // for; there are none, so the login ends there, for the same reason.
        QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES));
        QVERIFY(service->receivedOf(MessageType::JOIN_CLUSTER).isEmpty());
        QVERIFY(waitForState(SessionState::Phase::LoggedOut));
        QCOMPARE(int(session->state().reason),
                 int(kind == SessionState::Reason::NoTeam ? SessionState::Reason::NoTeam
                                                          : SessionState::Reason::NoTeamChosen));
        QVERIFY(waitUntil([&] { return !worker()->isRunning(); }));
    }
}

void TestSession::teamlessLoginEndsWithItsInvitations_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("reason");
    QTest::newRow("accepted") << true << int(SessionState::Reason::InvitationsAccepted);
    QTest::newRow("rejected") << false << int(SessionState::Reason::NoTeam);
}

// Pending invitations keep a login without a team until they are answered.
void TestSession::teamlessLoginEndsWithItsInvitations()
{
    QFETCH(bool, accept);
    QFETCH(int, reason);
    service->script.login = ScriptedService::Login::NoCluster;
    service->script.invites = {{8, "Blue"}};
    createSession();
    QSignalSpy invitations(session.get(), &Session::invitations);
    QSignalSpy answered(session.get(), &Session::invitationsAnswered);
    logIn();
    QVERIFY(invitations.wait(10000));
    // The login is over but its run is not: the connection stays open to carry the answer to the
    // invitations.
    QCOMPARE(session->phase(), SessionState::Phase::Teamless);
    QVERIFY(worker()->isRunning());
    session->answerInvitations(accept);
    QVERIFY(answered.wait(10000));
    QCOMPARE(answered.first().first().toBool(), accept);
    // Accepting and rejecting both send one answer; they differ in the reason the session ends
    // with.
    QCOMPARE(service->receivedOf(MessageType::CLUSTER_INVITES_ACT).size(), 1);
    QCOMPARE(session->phase(), SessionState::Phase::LoggedOut);
    QCOMPARE(int(session->state().reason), reason);
    QVERIFY(waitUntil([&] { return !worker()->isRunning(); }));
}

void TestSession::passwordChangeAskedOfFrontEnd()
{
    service->script.login = ScriptedService::Login::ChangePassword;
    createSession();
    // Answers from within the demand's own call, unlike the team choice, which comes later from
    // the event loop.
    frontEnd.answerDemand = [this](const QString &old) {
        session->changePassword(old, QStringLiteral("New-pass22"));
    };
    QSignalSpy changed(session.get(), &Session::passwordChanged);
    logIn();
    QVERIFY(changed.wait(10000));
    // The demand hands over the password typed at the login, so a front-end need not keep it.
    QCOMPARE(frontEnd.demandedChanges, QStringList{"Demo-pass1"});
    QCOMPARE(service->receivedOf(MessageType::CHANGE_PW).size(), 1);
    QVERIFY(frontEnd.refusals.isEmpty());
}

// The user's own change, made while joined: the service checks the proofs,
// so the rejoin after a drop logs in only with the new password.
void TestSession::passwordChangedWhileJoinedHoldsForTheRejoin()
{
    service->script.password = QStringLiteral("Demo-pass1");
    createSession();
    logInAndJoin();
    QSignalSpy changed(session.get(), &Session::passwordChanged);
    QSignalSpy failed(session.get(), &Session::requestFailed);
    // A wrong current password fails this one request and leaves the session joined, so the next
    // change can go out on the same connection.
    session->changePassword(QStringLiteral("Wrong-pass1"), QStringLiteral("New-pass22"));
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(1).toString(),
             QStringLiteral("The current password is not correct."));
    session->changePassword(QStringLiteral("Demo-pass1"), QStringLiteral("New-pass22"));
    QVERIFY(changed.wait(10000));
    QCOMPARE(session->phase(), SessionState::Phase::Joined);
    QVERIFY(frontEnd.demandedChanges.isEmpty());

    service->dropConnections();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2, 15000));
    QVERIFY(waitForState(SessionState::Phase::Joined));
    // One for the login and one for the rejoin. A rejoin with the old password would have been
    // refused, and a refusal would show below.
    QCOMPARE(service->receivedOf(MessageType::AUTHENTICATE).size(), 2);
    QVERIFY(frontEnd.refusals.isEmpty());
}

// Refused once, the version stays refused until a fresh login, whose
// session reconnects as any other.
void TestSession::outOfDateUntilFreshLogin()
{
    // With retries before the first join on, a refused version treated as an ordinary failure
    // would connect again.
    createSession(true);
    QSignalSpy refused(session.get(), &Session::versionRefused);
    QSignalSpy errors(session.get(), &Session::connectionError);
    // The service's script is read after the session was made, so the same session meets a refused
    // version here and an accepted one below.
    service->script.version = 0x30000;
    logIn();
    QVERIFY(refused.wait(10000));
    QCOMPARE(refused.first().first().toString(), QStringLiteral("https://dl.example.org"));
    QCOMPARE(frontEnd.refusals.size(), 1);
    QCOMPARE(frontEnd.refusals.first().reason, SessionState::Reason::OutOfDate);
    QCOMPARE(session->phase(), SessionState::Phase::OutOfDate);
    QVERIFY(service->waitForNoConnection());
    QVERIFY(waitUntil([&] { return !worker()->isRunning(); }));
    QCOMPARE(service->connectionsAccepted(), 1);
    // Checked again after the run is over: its end must neither replace this phase nor start a
    // retry.
    QCOMPARE(session->phase(), SessionState::Phase::OutOfDate);
    // The refusal was reported as such, not as a connection error.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));

    service->script.version = 0x20000;
    logInAndJoin();
    service->dropConnections();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2, 15000));
    QVERIFY(waitForState(SessionState::Phase::Joined));
    QCOMPARE(session->reconnections(), 1);
}

void TestSession::unreachableServiceBeforeFirstJoin_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("left until the next login") << false;
    QTest::newRow("retried") << true;
}

void TestSession::unreachableServiceBeforeFirstJoin()
{
    QFETCH(bool, retry);
    // The session still gets the port, and listen() opens it again later for the attempt that is
    // waiting.
    service->stopListening();
    createSession(retry);
    ScheduledAttempts scheduled(*session);
    logIn();
    if (!retry) {
        QVERIFY(waitForState(SessionState::Phase::Disconnected));
        // Twice the longest base delay exceeds that delay with its jitter, so an attempt that had
        // been scheduled would have started by now.
        outwaitTheBackoff();
        QVERIFY(scheduled.isEmpty());
        QCOMPARE(session->phase(), SessionState::Phase::Disconnected);
        return;
    }
    // At once, then about 1 s later.
    QVERIFY(waitUntil([&] { return scheduled.size() == 2; }));
    QCOMPARE(session->phase(), SessionState::Phase::Reconnecting);
    // Listening starts before the clock moves, so the waiting attempt finds the service and no
    // third one is scheduled.
    QVERIFY(service->listen());
    QSignalSpy joined(session.get(), &Session::joined);
    clock->advance(scheduled.last().delayMs);
    QVERIFY(joined.wait(10000));
    QCOMPARE(scheduled.size(), 2);
}

void TestSession::logOutStopsReconnection_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("joined") << false;
    QTest::newRow("waiting to reconnect") << true;
}

void TestSession::logOutStopsReconnection()
{
    QFETCH(bool, waiting);
    createSession();
    logInAndJoin();
    // Made after the join, so it holds only what the loss below schedules.
    ScheduledAttempts scheduled(*session);
    if (waiting) {
        // Listening stops before the drop. The other way round, the retry at once could still get
        // through and join.
        service->stopListening();
        service->dropConnections();
        QVERIFY(waitUntil([&] { return scheduled.size() == 2; }));
        QVERIFY(session->reconnectRemainingMs() > 0);
        // Reachable again, so an attempt that outlived the logout would succeed and show as a
        // second accepted connection.
        QVERIFY(service->listen());
    }
    session->logOut();
    QCOMPARE(session->phase(), SessionState::Phase::LoggedOut);
    // -1 says that no attempt is scheduled, as distinct from 0 for one that is due.
    QCOMPARE(session->reconnectRemainingMs(), -1);
    QVERIFY(service->waitForNoConnection());
    // The run's end has arrived, and no attempt follows it.
    QVERIFY(waitUntil([&] { return runEnded; }));
    outwaitTheBackoff();
    QCOMPARE(scheduled.size(), waiting ? 2 : 0);
    QCOMPARE(session->phase(), SessionState::Phase::LoggedOut);
    QVERIFY(!session->isConnected());
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestSession::retryNowSkipsTheWait()
{
    createSession();
    logInAndJoin();
    ScheduledAttempts scheduled(*session);
    service->stopListening();
    service->dropConnections();
    // The first retry goes at once and is refused; the next waits about 1 s.
    QVERIFY(waitUntil([&] { return scheduled.size() == 2; }));
    QCOMPARE(session->phase(), SessionState::Phase::Reconnecting);
    // The countdown a front-end renders is the session's own.
    const int delay = scheduled.last().delayMs;
    // The clock has not moved since the attempt was scheduled, so the whole delay is left.
    QCOMPARE(session->reconnectRemainingMs(), delay);
    clock->advance(delay / 2);
    // Not delay / 2, which would be off by one for an odd delay: of 1001 ms, 500 have passed and
    // 501 remain.
    QCOMPARE(session->reconnectRemainingMs(), delay - delay / 2);
    QVERIFY(service->listen());
    session->retryNow();
    QCOMPARE(session->phase(), SessionState::Phase::Connecting);
    QCOMPARE(session->reconnectRemainingMs(), -1);
    QVERIFY(waitForState(SessionState::Phase::Joined));
    // The user's attempt started at once and was never scheduled, so the list has not grown.
    QCOMPARE(scheduled.size(), 2);
}

// The user's attempt that fails is no step of the storm: the wait after it
// is the backoff's first step, not a grown one.
void TestSession::failedRetryNowWaitsTheFirstStep()
{
    createSession();
    logInAndJoin();
    ScheduledAttempts scheduled(*session);
    service->stopListening();
    service->dropConnections();
    // At once, then about 1 s, then about 2 s: the waits grow.
    QVERIFY(waitUntil([&] { return scheduled.size() == 2; }));
    clock->advance(scheduled.last().delayMs);
    QVERIFY(waitUntil([&] { return scheduled.size() == 3; }));
    // 1600 is the second step of 2000 less a fifth, and the 1200 below is the first step of 1000
    // plus a fifth. The two ranges do not meet, so a grown wait cannot pass for the first step.
    QVERIFY(scheduled.last().delayMs >= 1600);
    // The service is still not listening, so this attempt is bound to fail and a fourth entry
    // follows.
    session->retryNow();
    QVERIFY(waitUntil([&] { return scheduled.size() == 4; }));
    const int delay = scheduled.last().delayMs;
    QVERIFY2(delay >= 800 && delay <= 1200, qPrintable(QString::number(delay)));
    QCOMPARE(session->phase(), SessionState::Phase::Reconnecting);
}

void TestSession::causeInWords_data()
{
    QTest::addColumn<ConnectionCause>("cause");
    QTest::addColumn<QString>("words");
    QTest::newRow("refused") << ConnectionCause::Refused << QStringLiteral("connection refused");
    QTest::newRow("time-out") << ConnectionCause::TimedOut
                              << QStringLiteral("no answer within 10 s");
    QTest::newRow("closed") << ConnectionCause::Closed
                            << QStringLiteral("the service closed the connection");
    QTest::newRow("name not found")
        << ConnectionCause::NameNotFound << QStringLiteral("the name 127.0.0.1 was not found");
}

void TestSession::causeInWords()
{
    QFETCH(ConnectionCause, cause);
    QFETCH(QString, words);
    SessionConfig config;
    config.host = QStringLiteral("127.0.0.1");
    // A local session that never logs in: the texts need only the configuration, whose host
    // appears in one of them. The session member stays empty, so cleanup() has nothing to log out.
    Session words10s(config, frontEnd);
    QCOMPARE(words10s.causeText(cause), words);
}

void TestSession::switchTeamJoinsTheChosenTeam()
{
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    createSession();
    logInAndJoin();
    QSignalSpy joined(session.get(), &Session::joined);
    session->switchTeam(cluster_t{9, "Blue"});
    // The reason is set within the call, before the new join has been answered.
    QCOMPARE(session->state().reason, SessionState::Reason::SwitchingTeam);
    QVERIFY(joined.wait(10000));
    QCOMPARE(joined.first().at(2).toBool(), false);
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 9u);
    QCOMPARE(session->phase(), SessionState::Phase::Joined);
    QCOMPARE(session->teamId(), 9);
    QCOMPARE(frontEnd.teamQuestions, 1);
    QCOMPARE(session->teamName(), QStringLiteral("Blue"));
}

// The drop's error, failure and end arrive after the switch has started the
// next run: they neither stop it nor reach the front-end.
void TestSession::replacedRunsLateSignalsAreIgnored_data()
{
    QTest::addColumn<bool>("refusal");
    // A failure and its status carry the run's id.
    QTest::newRow("failure") << false;
    // A refusal carries none: it came before its run's end was delivered.
    QTest::newRow("refusal") << true;
}

void TestSession::replacedRunsLateSignalsAreIgnored()
{
    QFETCH(bool, refusal);
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    createSession();
    logInAndJoin();
    QSignalSpy errors(session.get(), &Session::connectionError);
    QSignalSpy failures(session.get(), &Session::connectionFailed);
    QSignalSpy steps(session.get(), &Session::stateChanged);
    QSignalSpy joined(session.get(), &Session::joined);
    if (refusal) {
        // Atomic because the worker's thread sets it while this thread polls it.
        std::atomic<bool> refused{false};
        // The direct connection runs the lambda in the thread that emits, so this thread learns of
        // the refusal without handling events, which would deliver it to the session too early.
        const QMetaObject::Connection heard = connect(
            worker(), &WorkerClient::clusterNotFound, worker(), [&] { refused = true; },
            Qt::DirectConnection);
        service->send(Message(code(MessageType::CLUSTER_NOT_FOUND)));
        // No events here: the refusal stays queued for this thread.
        for (int i = 0; i < 1000 && !refused; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The lambda refers to a local variable, so it is disconnected before that goes out of
        // scope.
        disconnect(heard);
        QVERIFY(refused);
    } else {
        service->dropConnections();
        // The run has ended; what it reported is still queued for this thread.
        QVERIFY(worker()->wait(5000));
    }
    // The old run's reports are still queued when the next run starts. They are delivered during
    // the wait below, in which they must have no effect.
    session->switchTeam(cluster_t{9, "Blue"});
    QVERIFY(joined.wait(10000));
    QVERIFY(errors.isEmpty());
    QVERIFY(failures.isEmpty());
    QVERIFY(frontEnd.refusals.isEmpty());
    // Had the old run's end been taken for the new run's, one of these steps would show a
    // disconnected state.
    for (const QVariantList &step : steps)
        QVERIFY(step.at(0).value<SessionState>().connection != ConnectionStatus::Disconnected);
    QCOMPARE(session->phase(), SessionState::Phase::Joined);
    QCOMPARE(session->teamId(), 9);
    // A switch opens a second connection but is not counted as a reconnection.
    QCOMPARE(session->reconnections(), 0);
    QCOMPARE(service->connectionsAccepted(), 2);
}

void TestSession::teamListRepeatedWhileChoosing()
{
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    createSession();
    // Repeats the team list after the question and just before its answer, when the session is
    // still waiting for a choice.
    frontEnd.whileChoosing = [this] { emit worker()->authenticationClusters(); };
    logInAndJoin();
    QCOMPARE(frontEnd.teamQuestions, 1);
    QVERIFY(frontEnd.refusals.isEmpty());
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).size(), 1);
}

// The clock stands still, so no refresh tick comes: the counts arrive
// through refreshTraffic(), and only while the refresh runs; then at a tick.
void TestSession::refreshBroughtForwardTakesTheCounts()
{
    createSession();
    QSignalSpy taken(session.get(), &Session::trafficTaken);
    // No run yet, so there are no counts to take and nothing is emitted.
    session->refreshTraffic();
    QCOMPARE(taken.size(), 0);
    QCOMPARE(session->udpStatus(), QStringLiteral("Offline"));

    logInAndJoin();
    Message telemetry(code(MessageType::TELEMETRY));
    telemetry.setI32("radio", 1);
    telemetry.setString("data", "abcd");
    service->send(telemetry);
    QVERIFY(waitUntil([&] {
        // Asked repeatedly, because the packet takes real time to reach the worker. Refreshes that
        // come too early find no counts and emit nothing.
        session->refreshTraffic();
        return !taken.isEmpty();
    }));
    const auto counts = taken.first().at(0).value<TrafficMap>();
    QCOMPARE(counts.keys(), QList<int32_t>{1});
    QCOMPARE(counts[1].bytes, 4u);
    QCOMPARE(session->udpStatus(), QStringLiteral("Transmitting"));

    service->send(telemetry);
    QVERIFY(waitUntil([&] {
        // Each poll moves the clock one refresh period on, so a tick follows the packet's arrival
        // however long that takes.
        clock->advance(SessionConfig::TRAFFIC_REFRESH_MS);
        return taken.size() == 2;
    }));
    // 4 and not 8: taking the counts starts them from zero, so the second packet is counted alone.
    QCOMPARE(taken.last().at(0).value<TrafficMap>()[1].bytes, 4u);
}

namespace {

// The first two ends come from this side. The others are the service's answers to the rejoin after
// a drop.
enum class RunEnd
{
    LogOut,
    Quit,
    TeamNotFound,
    TeamNotYours,
    NoTeam,
    Goodbye,
};

Message telemetryPacket(const char *data, int32_t radio = 101)
{
    Message telemetry(code(MessageType::TELEMETRY));
    telemetry.setI32("radio", radio);
    telemetry.setString("data", data);
    return telemetry;
}

} // namespace

// Has to stand at global scope, and before the first use of the type as a data column.
Q_DECLARE_METATYPE(RunEnd)

void TestSession::eachRunEndLeavesNoSenderBehind_data()
{
    QTest::addColumn<RunEnd>("end");
    QTest::newRow("log out") << RunEnd::LogOut;
    QTest::newRow("quit") << RunEnd::Quit;
    QTest::newRow("team not found at the rejoin") << RunEnd::TeamNotFound;
    QTest::newRow("team not yours at the rejoin") << RunEnd::TeamNotYours;
    QTest::newRow("no team at the rejoin") << RunEnd::NoTeam;
    QTest::newRow("goodbye at the rejoin") << RunEnd::Goodbye;
}

// However a login's run ends, its socket is closed and nothing it took goes
// out in the next login, which relays on its own interface.
void TestSession::eachRunEndLeavesNoSenderBehind()
{
    QFETCH(RunEnd, end);
    createSession();
    QVERIFY(udpBasePort != 0);
    // Another address of the loopback network where the system has one
    // (wine lists only 127.0.0.1): the next login's interface.
    QUdpSocket first;
    QUdpSocket second;
    QVERIFY(first.bind(QHostAddress(QStringLiteral("127.0.0.1")), udpBasePort + 101));
    QString nextAddress = QStringLiteral("127.0.0.2");
    if (!second.bind(QHostAddress(nextAddress), udpBasePort + 101)) {
        nextAddress = QStringLiteral("127.0.0.1");
        second.close();
        QVERIFY(second.bind(QHostAddress(nextAddress), udpBasePort + 102));
    }
    // The radio has to match the port bound above: number 101 or 102 over the base.
    const int nextRadio = nextAddress == QStringLiteral("127.0.0.1") ? 102 : 101;
    logInAndJoin(QStringLiteral("127.0.0.1"));
    service->send(telemetryPacket("first login"));
    QVERIFY(waitUntil([&] { return first.hasPendingDatagrams(); }));
    QCOMPARE(first.receiveDatagram().data(), QByteArray("first login"));

    // Sent right before the end, so the run may stop with this packet still in hand.
    service->send(telemetryPacket("stale"));
    switch (end) {
    case RunEnd::LogOut:
        session->logOut();
        break;
    case RunEnd::Quit: {
        // The program ends here: no login follows.
        session->shutdown();
        // Bound without any wait: shutdown() has to have closed the socket by the time it returns.
        QUdpSocket sameSource;
        QVERIFY2(sameSource.bind(QHostAddress(QStringLiteral("127.0.0.1")), udpBasePort),
                 "the socket is still open after the shutdown");
        return;
    }
    case RunEnd::TeamNotFound:
    case RunEnd::TeamNotYours:
        service->script.join = end == RunEnd::TeamNotFound ? ScriptedService::Join::NotFound
                                                           : ScriptedService::Join::NotYours;
        service->dropConnections();
        break;
    case RunEnd::NoTeam:
    case RunEnd::Goodbye:
        service->script.login = end == RunEnd::NoTeam ? ScriptedService::Login::NoCluster
                                                      : ScriptedService::Login::Goodbye;
        service->dropConnections();
        break;
    }
    // Neither condition is enough alone. runEnded is already true between the drop and the rejoin,
    // and the session can have ended before its run's last status is delivered.
    QVERIFY(waitUntil([&] { return runEnded && session->state().ended(); }));
    QUdpSocket sameSource;
    QVERIFY2(sameSource.bind(QHostAddress(QStringLiteral("127.0.0.1")), udpBasePort),
             "the ended login's socket is still open");
    // The next login needs this source port, on the same address if there is no second one.
    sameSource.close();

    // Back to the default script, or the next login would meet the same refusal.
    service->script = ScriptedService::Script();
    logInAndJoin(nextAddress);
    service->send(telemetryPacket("next login", nextRadio));
    QVERIFY(waitUntil([&] { return second.hasPendingDatagrams(); }));
    // Where there are two addresses, a stale packet for radio 101 relayed by this login would go
    // to this very socket and be read first.
    const QNetworkDatagram datagram = second.receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("next login"));
    // The datagram comes from the interface chosen at this login, not from that of the login
    // before.
    QCOMPARE(datagram.senderAddress(), QHostAddress(nextAddress));
    QCOMPARE(datagram.senderPort(), int(udpBasePort));
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
