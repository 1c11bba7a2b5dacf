/*
 * Checks the packets that a WorkerClient writes to a scripted peer, and what it reports or logs on
 * the way. The requests() rows and joinClusterIsLogged() share one connected fixture, so each has
 * to read the packet it caused before the next one runs. The other tests build their own fixture,
 * because they stop it, drop its connection or log in with a password. In the login tests the peer
 * sends VERSION with a chosen challenge, expectAuthenticate() checks the answer, and the password
 * change that follows is compared with a proof computed here from the same inputs.
 */
#include "DebugCapture.h"
#include "LogTail.h"
#include "LoginCrypto.h"
#include "MessageType.h"
#include "WorkerFixture.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace kv;
using namespace kv::test;

using Request = std::function<void(WorkerClient &)>;
// QTest keeps table cells by meta type, so both column types have to be known to Qt's type system
// for addColumn() and QFETCH.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(kv::MessageType)

namespace {

// Mixed case on purpose: expectAuthenticate() and key() use the lower-case form, so a client that
// sent or hashed the name as typed would fail.
const QString USER = QStringLiteral("Ada@Example.org");
const QString OLD_PASSWORD = QStringLiteral("Demo-pass1");
const QString NEW_PASSWORD = QStringLiteral("Fresh-pass2");

// The size comes from the array and not from a terminator, so a challenge may hold zero bytes.
QByteArray versionPacket(const QByteArray &challenge)
{
    Message version(code(MessageType::VERSION));
    version.setU32("version", PROTOCOL_VERSION);
    version.setBlob("_", challenge.constData(), static_cast<uint32_t>(challenge.size()));
    return ScriptedPeer::pack(version);
}

// Builds the key from the lower-case name. A password for which passwordKey() gives no value
// becomes an empty array here.
QByteArray key(const QString &password)
{
    return passwordKey(QStringLiteral("ada@example.org"), password).value_or(QByteArray());
}

// A missing field reads as an empty array, so the comparison in the caller fails instead of a null
// pointer being followed.
QByteArray blob(const WirePacket &packet, const char *name)
{
    const WireField *field = packet.field(FieldKind::Blob, name);
    return field ? field->value : QByteArray();
}

} // namespace

class TestWorkerRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requests_data();
    void requests();
    void joinClusterIsLogged();
    void requestsBeforeAStopAreWritten_data();
    void requestsBeforeAStopAreWritten();
    void loginAndPasswordChangeKeepSecretsOut();
    void passwordChangeBeforeVersionSendsNothing();
    void passwordChangeAfterLoginUsesTheConnectionsChallenge_data();
    void passwordChangeAfterLoginUsesTheConnectionsChallenge();
    void newConnectionReplacesTheChallenge();
    void newPasswordOutsideLatin1IsNotSent();

private:
    // Reads AUTHENTICATE and checks it against the name and password.
    void expectAuthenticate(WorkerFixture &f, const QByteArray &challenge, const QString &password);

    // Lives from initTestCase() to cleanupTestCase(). A packet left unread by one test would be
    // met by the next one using it.
    std::unique_ptr<WorkerFixture> _shared;
};

// A failure here makes Qt Test skip the test functions, so those using _shared can rely on a
// connected fixture.
void TestWorkerRequests::initTestCase()
{
    initWorkerSuite();
    _shared = std::make_unique<WorkerFixture>();
    QVERIFY(_shared->connect());
}

void TestWorkerRequests::cleanupTestCase()
{
    _shared.reset();
}

// Pairs one call with the text of the packet it should cause. The text spells out field types as
// well as values, so sending an I32 in place of a U32 fails the row even when the number is the
// same.
void TestWorkerRequests::requests_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("expected");

    // Decoded as UTF-8 because the registerUser row expects an accented letter.
    const auto row = [](const char *name, Request request, const char *expected) {
        QTest::newRow(name) << request << QString::fromUtf8(expected);
    };
    row(
        "joinCluster", [](WorkerClient &w) { w.joinCluster(7); }, "JOIN_CLUSTER{U32 cluster=7}");
    // Above 2147483647, the largest signed 32-bit value: a detour through a signed type would show
    // up as -294967296.
    row(
        "joinCluster unsigned", [](WorkerClient &w) { w.joinCluster(4000000000u); },
        "JOIN_CLUSTER{U32 cluster=4000000000}");
    row(
        "requestClusterInvites", [](WorkerClient &w) { w.requestClusterInvites(); },
        "CLUSTER_INVITES{}");
    row(
        "answerClusterInvites accept", [](WorkerClient &w) { w.answerClusterInvites(true); },
        "CLUSTER_INVITES_ACT{I8 act=1}");
    row(
        "answerClusterInvites dismissed", [](WorkerClient &w) { w.answerClusterInvites(false); },
        "CLUSTER_INVITES_ACT{I8 act=0}");
    row(
        "requestClusterUsers", [](WorkerClient &w) { w.requestClusterUsers(); }, "CLUSTER_USERS{}");
    row(
        "removeClusterUser", [](WorkerClient &w) { w.removeClusterUser(5); },
        "CLUSTER_USER_REMOVE{I32 user=5}");
    // The call takes the user first and the level second; the level goes out as the I8 field sec.
    row(
        "updateClusterUser", [](WorkerClient &w) { w.updateClusterUser(9, SecuritySupervisor); },
        "CLUSTER_USER_UPDATE{I8 sec=2, I32 user=9}");
    // A negative id has to keep its sign; as unsigned it would read 4294967293.
    row(
        "requestClusterUserRadios", [](WorkerClient &w) { w.requestClusterUserRadios(-3); },
        "CLUSTER_USER_RADIOS{I32 user=-3}");
    // The arguments are command, user and radio. Three different numbers make a swap of any two
    // visible.
    row(
        "setClusterUserRadio withdraw", [](WorkerClient &w) { w.setClusterUserRadio(44, 5, 203); },
        "CLUSTER_USER_RADIO_SEC{I32 cmd=44, I32 radio=203, I32 user=5}");
    row(
        "setClusterUserRadio assign", [](WorkerClient &w) { w.setClusterUserRadio(30, 6, 101); },
        "CLUSTER_USER_RADIO_SEC{I32 cmd=30, I32 radio=101, I32 user=6}");
    row(
        "resetPassword", [](WorkerClient &w) { w.resetPassword(12); }, "RESET_PW{I32 user=12}");
    row(
        "checkUserExists lower-cases",
        [](WorkerClient &w) { w.checkUserExists(QStringLiteral("Cy.Person@Example.ORG")); },
        "USER_EXISTS{String email=\"cy.person@example.org\"}");
    // Only the name, the address and the fourth member reach the packet; the zeros at both ends of
    // the user_t do not.
    row(
        "registerUser admin",
        [](WorkerClient &w) {
            w.registerUser(user_t{0, "Cy Pérson", "cy@example.org", 1, 0});
        },
        "USER_JOIN_CLUSTER{I8 a=1, String e=\"cy@example.org\", String n=\"Cy Pérson\"}");
    row(
        "registerUser plain",
        [](WorkerClient &w) {
            w.registerUser(user_t{0, "Di", "di@example.org", 0, 0});
        },
        "USER_JOIN_CLUSTER{I8 a=0, String e=\"di@example.org\", String n=\"Di\"}");
    // The second argument travels in the field named "_", as an I32.
    row(
        "addClusterUser", [](WorkerClient &w) { w.addClusterUser(12, 2); },
        "USER_ADD{I32 _=2, I32 user=12}");
    row(
        "sendKeepalive", [](WorkerClient &w) { w.sendKeepalive(); }, "KEEPALIVE{}");
}

// Runs one row on the shared connection. Just one packet is read, so a request that wrote two
// would make the following row fail, not its own.
void TestWorkerRequests::requests()
{
    QFETCH(Request, request);
    QFETCH(QString, expected);
    request(_shared->worker);
    QCOMPARE(_shared->nextRequest(), expected);
    // The later rows need the same worker, so a request that ended it is caught here.
    QVERIFY(_shared->worker.isRunning());
}

// The log is read after the packet has arrived, when the worker has already handled the request.
// The whole list is compared, so an additional line fails the test too.
void TestWorkerRequests::joinClusterIsLogged()
{
    const LogTail log(workerLogPath());
    _shared->worker.joinCluster(3000000000u);
    QCOMPARE(_shared->nextRequest(), QStringLiteral("JOIN_CLUSTER{U32 cluster=3000000000}"));
    QCOMPARE(log.texts(), QStringList{QStringLiteral("Join cluster 3000000000")});
}

void TestWorkerRequests::requestsBeforeAStopAreWritten_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    // Many requests are still likely to be waiting when stop() is called, which a single one may
    // not show.
    QTest::newRow("a burst") << 200;
}

// Requests made just before a stop go out before the socket closes; one made
// after it is reported as not sent.
void TestWorkerRequests::requestsBeforeAStopAreWritten()
{
    QFETCH(int, count);
    const DebugCapture debug;
    WorkerFixture f;
    QVERIFY(f.connect());
    // Nothing is read between the calls, so stop() follows directly on the last request.
    for (uint32_t team = 1; team <= uint32_t(count); ++team)
        f.worker.joinCluster(team);
    f.worker.stop();
    // The keepalive below must find the connection gone; without this wait it could still be sent.
    QVERIFY(f.waitDisconnected());
    f.worker.sendKeepalive();
    // What the client wrote before closing stays readable at the peer. Reading 1, 2, 3 and so on
    // also checks that the order was kept.
    for (int team = 1; team <= count; ++team)
        QCOMPARE(f.nextRequest(), QStringLiteral("JOIN_CLUSTER{U32 cluster=%1}").arg(team));
    QVERIFY(debug.contains(QStringLiteral("No connection, request not sent: KEEPALIVE")));
}

// The checking macros return from this helper only: after a failure here the test is marked
// failed, but its caller carries on.
void TestWorkerRequests::expectAuthenticate(WorkerFixture &f, const QByteArray &challenge,
                                            const QString &password)
{
    WirePacket authenticate;
    QCOMPARE(f.peer.receive(authenticate), ScriptedPeer::Read::Packet);
    QCOMPARE(authenticate.type, code(MessageType::AUTHENTICATE));
    QCOMPARE(authenticate.fields.size(), size_t(2));
    // Two fields share the name "1" and differ in kind: the String holds the user name, the Blob
    // the proof. A lookup therefore needs both kind and name.
    const WireField *user = authenticate.field(FieldKind::String, "1");
    QVERIFY(user);
    QCOMPARE(user->value, QByteArray("ada@example.org"));
    QCOMPARE(blob(authenticate, "1"), passwordProof(key(password), challenge));
}

// Walks through login, password change and reconnection, then searches the log and the debug
// output for the credentials used on the way.
void TestWorkerRequests::loginAndPasswordChangeKeepSecretsOut()
{
    // Both captures start before the fixture exists, so the connection and the login fall within
    // them.
    const DebugCapture debug;
    const LogTail log(workerLogPath());
    // Each challenge has its own byte, so a proof shows which VERSION it was made for.
    const QByteArray first(32, '\x01');
    const QByteArray second(32, '\x02');
    const QByteArray third(32, '\x03');
    const QByteArray oldKey = key(OLD_PASSWORD);
    const QByteArray newKey = key(NEW_PASSWORD);

    WorkerFixture f;
    QVERIFY(f.connect(USER, OLD_PASSWORD));
    QVERIFY(f.peer.sendRaw(versionPacket(first)));
    expectAuthenticate(f, first, OLD_PASSWORD);
    // The peer asks for a new password in the middle of the login; the signal hands the current
    // password on as its first argument.
    QVERIFY(f.peer.send(Message(code(MessageType::CHANGE_PW))));
    QVERIFY(f.recorder.waitFor("changePassword"));
    QCOMPARE(f.recorder.args("changePassword").value(0).toString(), OLD_PASSWORD);

    // A second VERSION gets its own answer; the stored challenge stays the first.
    QVERIFY(f.peer.sendRaw(versionPacket(second)));
    expectAuthenticate(f, second, OLD_PASSWORD);
    f.worker.sendPasswordChange(OLD_PASSWORD, NEW_PASSWORD);
    WirePacket change;
    QCOMPARE(f.peer.receive(change), ScriptedPeer::Read::Packet);
    QCOMPARE(change.type, code(MessageType::CHANGE_PW));
    QCOMPARE(change.fields.size(), size_t(2));
    // Blob "1" proves the old password, and against the first challenge although the second was
    // answered last. Blob "2" is the key of the new password itself, not a proof.
    QCOMPARE(blob(change, "1"), passwordProof(oldKey, first));
    QCOMPARE(blob(change, "2"), newKey);

    Message confirmed(code(MessageType::CHANGE_PW));
    confirmed.setU32("what", 1);
    QVERIFY(f.peer.send(confirmed));
    // Waiting for the signal makes sure the confirmation was handled before the connection is
    // dropped; the login after that depends on it.
    QVERIFY(f.recorder.waitFor("changedPassword"));
    QVERIFY(f.peer.send(Message(code(MessageType::NO_CLUSTER))));
    QVERIFY(f.recorder.waitFor("authenticationNoCluster"));

    // A later reconnection logs in with the changed password.
    QVERIFY(f.dropAndReconnect());
    QVERIFY(f.peer.sendRaw(versionPacket(third)));
    expectAuthenticate(f, third, NEW_PASSWORD);
    // Stopping first lets the lines of the shutdown be part of the text searched below.
    f.worker.stop();
    QVERIFY(f.waitDisconnected());

    // Shows that the tail did record this session. With an empty log the searches below would pass
    // without proving anything.
    QVERIFY(log.texts().contains(QStringLiteral("Reconnect")));
    const QByteArray logged = log.content();
    const QByteArray debugged = debug.lines().join(QLatin1Char('\n')).toUtf8();
    const QList<QByteArray> secrets{OLD_PASSWORD.toUtf8(),
                                    NEW_PASSWORD.toUtf8(),
                                    oldKey,
                                    newKey,
                                    passwordProof(oldKey, first),
                                    passwordProof(oldKey, second),
                                    passwordProof(newKey, third)};
    for (const QByteArray &secret : secrets) {
        // Binary values could also be printed as text, so the hex and Base64 forms are searched as
        // well: seven secrets in three forms give 21 searches of each text.
        for (const QByteArray &form : {secret, secret.toHex(), secret.toBase64()}) {
            QVERIFY2(!logged.contains(form), form.constData());
            QVERIFY2(!debugged.contains(form), form.constData());
        }
    }
}

// Without a VERSION there is no challenge to prove the old password against, so the change is
// refused with a message to the user.
void TestWorkerRequests::passwordChangeBeforeVersionSendsNothing()
{
    WorkerFixture f;
    QVERIFY(f.connect(USER, OLD_PASSWORD));
    f.worker.sendPasswordChange(OLD_PASSWORD, NEW_PASSWORD);
    // Serves as a marker: had the change been written, it would arrive ahead of this keepalive and
    // nextRequest() would return it.
    f.worker.sendKeepalive();
    QCOMPARE(f.nextRequest(), QStringLiteral("KEEPALIVE{}"));
    QVERIFY(f.recorder.waitFor("message"));
    QCOMPARE(f.recorder.args("message").value(0).toString(),
             QStringLiteral("The password cannot be changed now. Please log in again."));
    QCOMPARE(f.recorder.count("error"), 0);
}

// Lists replies that end a login, each with the signal that tells the test it was handled.
// CLUSTER_LIST leads to the same signal as NO_CLUSTER.
void TestWorkerRequests::passwordChangeAfterLoginUsesTheConnectionsChallenge_data()
{
    QTest::addColumn<MessageType>("verdict");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("NO_CLUSTER") << MessageType::NO_CLUSTER << QByteArray("authenticationNoCluster");
    QTest::newRow("CLUSTER_LIST") << MessageType::CLUSTER_LIST
                                  << QByteArray("authenticationNoCluster");
    QTest::newRow("ADMIN") << MessageType::ADMIN << QByteArray("admin");
}

void TestWorkerRequests::passwordChangeAfterLoginUsesTheConnectionsChallenge()
{
    QFETCH(MessageType, verdict);
    QFETCH(QByteArray, signal);
    const QByteArray challenge(32, '\x07');
    const QByteArray next(32, '\x08');

    WorkerFixture f;
    QVERIFY(f.connect(USER, OLD_PASSWORD));
    QVERIFY(f.peer.sendRaw(versionPacket(challenge)));
    expectAuthenticate(f, challenge, OLD_PASSWORD);
    QVERIFY(f.peer.send(Message(code(verdict))));
    // The change must come after the worker has dealt with the verdict, since the test is about
    // the challenge outliving it.
    QVERIFY(f.recorder.waitFor(signal));

    // The user's own change, long after the login's verdict.
    f.worker.sendPasswordChange(OLD_PASSWORD, NEW_PASSWORD);
    WirePacket change;
    QCOMPARE(f.peer.receive(change), ScriptedPeer::Read::Packet);
    QCOMPARE(change.type, code(MessageType::CHANGE_PW));
    QCOMPARE(blob(change, "1"), passwordProof(key(OLD_PASSWORD), challenge));
    QCOMPARE(blob(change, "2"), key(NEW_PASSWORD));
    Message confirmed(code(MessageType::CHANGE_PW));
    confirmed.setU32("what", 1);
    QVERIFY(f.peer.send(confirmed));
    QVERIFY(f.recorder.waitFor("changedPassword"));
    // A refused change would have shown up as a message, as in
    // passwordChangeBeforeVersionSendsNothing().
    QCOMPARE(f.recorder.count("message"), 0);

    // The next connection logs in with the new password.
    QVERIFY(f.dropAndReconnect());
    QVERIFY(f.peer.sendRaw(versionPacket(next)));
    expectAuthenticate(f, next, NEW_PASSWORD);
}

// Within one connection the first challenge stays in use for a password change; a new connection
// has to start over with its own. A proof made from the old challenge would fail the last
// comparison.
void TestWorkerRequests::newConnectionReplacesTheChallenge()
{
    const QByteArray first(32, '\x0a');
    const QByteArray second(32, '\x0b');
    WorkerFixture f;
    QVERIFY(f.connect(USER, OLD_PASSWORD));
    QVERIFY(f.peer.sendRaw(versionPacket(first)));
    expectAuthenticate(f, first, OLD_PASSWORD);

    // Dropped in the middle of the login.
    QVERIFY(f.dropAndReconnect());
    QVERIFY(f.peer.sendRaw(versionPacket(second)));
    // No change was confirmed, so the reconnection still uses the old password.
    expectAuthenticate(f, second, OLD_PASSWORD);

    f.worker.sendPasswordChange(OLD_PASSWORD, NEW_PASSWORD);
    WirePacket change;
    QCOMPARE(f.peer.receive(change), ScriptedPeer::Read::Packet);
    QCOMPARE(blob(change, "1"), passwordProof(key(OLD_PASSWORD), second));
}

void TestWorkerRequests::newPasswordOutsideLatin1IsNotSent()
{
    const QByteArray challenge(32, '\x0c');
    WorkerFixture f;
    QVERIFY(f.connect(USER, OLD_PASSWORD));
    QVERIFY(f.peer.sendRaw(versionPacket(challenge)));
    expectAuthenticate(f, challenge, OLD_PASSWORD);
    // Its Latin-1 form would be "Secret?1", the key of a different password.
    f.worker.sendPasswordChange(OLD_PASSWORD, QString::fromUtf8("Secret\u20ac1"));
    // Marks the place in the stream where the refused change would have been.
    f.worker.sendKeepalive();
    QCOMPARE(f.nextRequest(), QStringLiteral("KEEPALIVE{}"));
    QVERIFY(f.recorder.waitFor("message"));
    QCOMPARE(f.recorder.args("message").value(0).toString(),
             QStringLiteral("The new password may only contain Latin letters, digits and "
                            "symbols."));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWorkerRequests)
#include "tst_workerrequests.moc"
