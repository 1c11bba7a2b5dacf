/*
 * Drives the service program over real loopback connections and checks its answers, its printed
 * lines and its event log. Each test slot except startUpErrors() starts a ServiceProcess of its
 * own, then connects one or more ServiceClients to the port it reports, so a changed password or a
 * used invitation does not reach the next test or data row. The expected answers rest on the
 * accounts, teams and radios of the seed that ServiceProcess::testSeed() names, and change with
 * it. Slots ending in _data fill the rows that the slot of the same name fetches.
 */
#include "LoginCrypto.h"
#include "MessageType.h"
#include "Records.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>

using namespace kv;
using namespace kv::test;

namespace {

// These accounts must exist in the test seed. The tests need ADMIN to have level 1 in team 10,
// NORMAL level 0 there, and FRESH to owe a password change.
const QString ADMIN = QStringLiteral("admin@test.example");
const QString NORMAL = QStringLiteral("normal@test.example");
const QString FRESH = QStringLiteral("fresh@test.example");

// Reads eight bytes as a little-endian number: the bytes 01 02 followed by six zeros give 0x0201,
// 513. The caller makes sure that offset + 8 lies within data, as operator[] does not check.
uint64_t readU64(const std::string &data, size_t offset)
{
    uint64_t value = 0;
    // The cast to uint8_t comes first, since a char of 0x80 or more may be negative and would
    // spread ones over the higher bytes; the cast to uint64_t lets the shift reach bit 63.
    for (size_t i = 0; i < 8; ++i)
        value |= uint64_t(uint8_t(data[offset + i])) << (8 * i);
    return value;
}

// Copies the packed bytes out, because p lives only until the return, and gives the tests a packet
// they can damage byte by byte before sendRaw().
QByteArray packed(const Message &message)
{
    const PackedMessage p = message.pack();
    return QByteArray(reinterpret_cast<const char *>(p.data.get()), int(p.size));
}

// Answers KEEPALIVE: proof that the connection is still served.
bool stillServed(ServiceClient &client)
{
    client.send(Message(code(MessageType::KEEPALIVE)));
    return client.nextOf(MessageType::KEEPALIVE).has_value();
}

} // namespace

class TestDevService : public QObject
{
    Q_OBJECT

private slots:
    void versionCarriesFreshChallenge();
    void loginOutcome_data();
    void loginOutcome();
    void refusedLoginClosesConnection();
    void passwordChangeDemanded();
    void join_data();
    void join();
    void teamFull();
    void adminRequestBelowLevelOne();
    void invitationsBecomeMembership();
    void telemetryLayout();
    void silentRadioSendsNothing();
    void flood_data();
    void flood();
    void badInputClosesOnlyThatConnection_data();
    void badInputClosesOnlyThatConnection();
    void corruptPacketIsIgnored();
    void eventsOmitSecrets();
    void startUpErrors_data();
    void startUpErrors();
    void stopSignalEndsNormally_data();
    void stopSignalEndsNormally();
};

void TestDevService::versionCarriesFreshChallenge()
{
    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient a;
    ServiceClient b;
    QVERIFY(a.connectTo(service.port()));
    QVERIFY(b.connectTo(service.port()));
    QCOMPARE(a.challenge().size(), CHALLENGE_SIZE);
    QCOMPARE(b.challenge().size(), CHALLENGE_SIZE);
    QVERIFY(a.challenge() != b.challenge());
    // output() holds only what start() has read, so this account line must have arrived with or
    // before the line that names the port.
    QVERIFY(service.output().contains(QStringLiteral("admin@test.example / Pw-admin1")));
}

void TestDevService::loginOutcome_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<uint32_t>("answer");

    // An unknown name gets the same answer as a wrong password, so the answer does not tell which
    // accounts exist.
    QTest::newRow("wrong password") << ADMIN << "Pw-admin2" << code(MessageType::GOODBYE);
    QTest::newRow("unknown user") << "nobody@test.example"
                                  << "Pw-admin1" << code(MessageType::GOODBYE);
    QTest::newRow("no team") << "lonely@test.example"
                             << "Pw-lonely3" << code(MessageType::NO_CLUSTER);
    QTest::newRow("team member") << ADMIN << "Pw-admin1" << code(MessageType::CLUSTER_LIST);
    QTest::newRow("name in capitals") << "ADMIN@Test.Example"
                                      << "Pw-admin1" << code(MessageType::CLUSTER_LIST);
    QTest::newRow("service admin") << "root@test.example"
                                   << "Pw-root4" << code(MessageType::ADMIN);
    QTest::newRow("must change") << FRESH << "Pw-fresh5" << code(MessageType::CHANGE_PW);
}

void TestDevService::loginOutcome()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(uint32_t, answer);

    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    const std::optional<Message> verdict = client.login(user, password);
    QVERIFY(verdict);
    QCOMPARE(verdict->type(), answer);
    if (answer == code(MessageType::CLUSTER_LIST)) {
        const ClusterVector_t teams = decodeClusters(verdict->getSharedBytes("clusters"));
        QCOMPARE(teams.size(), size_t(1));
        QCOMPARE(teams[0].id, 10);
        QCOMPARE(teams[0].name, std::string("Alpha"));
    }
    // The demand carries no "what"; the later confirmation of a change, also CHANGE_PW, does. That
    // field tells the two apart.
    if (answer == code(MessageType::CHANGE_PW))
        QVERIFY(!verdict->hasU32("what"));
}

void TestDevService::refusedLoginClosesConnection()
{
    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    QCOMPARE(client.login(ADMIN, QStringLiteral("wrong"))->type(), code(MessageType::GOODBYE));
    QVERIFY(client.waitForClose());
    QVERIFY(service.waitForOutput(QStringLiteral("login refused for admin@test.example")));
}

// Walks one connection through the demand, refused requests and a successful change, then logs in
// anew with both passwords. The refusals must leave the connection open and the stored password as
// it was, or the later steps could not succeed.
void TestDevService::passwordChangeDemanded()
{
    ServiceProcess service;
    QVERIFY(service.start());
    const QString next = QStringLiteral("New-pass9!");
    {
        ServiceClient client;
        QVERIFY(client.connectTo(service.port()));
        QCOMPARE(client.login(FRESH, QStringLiteral("Pw-fresh5"))->type(),
                 code(MessageType::CHANGE_PW));

        // After a login that demands a change, a join is refused but the connection lives on;
        // before a login the same request closes it, as the "request before login" row shows.
        Message join(code(MessageType::JOIN_CLUSTER));
        join.setU32("cluster", 10);
        client.send(join);
        std::optional<Message> answer = client.next();
        QCOMPARE(answer->type(), code(MessageType::FUCK_YOU));
        QCOMPARE(answer->getU32("what"), code(MessageType::JOIN_CLUSTER));

        client.send(changePassword(FRESH, QStringLiteral("Pw-wrong"), next, client.challenge()));
        answer = client.next();
        QCOMPARE(answer->type(), code(MessageType::FAILED));
        QCOMPARE(answer->getU32("what"), code(MessageType::CHANGE_PW));
        QVERIFY(!answer->getString("msg").empty());

        // Has the right current password, so only the five-byte blob put in field "2" can be the
        // reason for the failure.
        Message shortKey =
            changePassword(FRESH, QStringLiteral("Pw-fresh5"), next, client.challenge());
        shortKey.setBlob("2", "short", 5);
        client.send(shortKey);
        QCOMPARE(client.next()->type(), code(MessageType::FAILED));

        // Still proves the old password, which the two failed changes must not have touched.
        client.send(changePassword(FRESH, QStringLiteral("Pw-fresh5"), next, client.challenge()));
        answer = client.next();
        QCOMPARE(answer->type(), code(MessageType::CHANGE_PW));
        QVERIFY(answer->hasU32("what"));
        QCOMPARE(client.next()->type(), code(MessageType::CLUSTER_LIST));
    }
    // The first client is gone by now: the new password must be kept by the service and not by the
    // connection, and the old one must stop working at once.
    ServiceClient old;
    QVERIFY(old.connectTo(service.port()));
    QCOMPARE(old.login(FRESH, QStringLiteral("Pw-fresh5"))->type(), code(MessageType::GOODBYE));
    ServiceClient renewed;
    QVERIFY(renewed.connectTo(service.port()));
    QCOMPARE(renewed.login(FRESH, next)->type(), code(MessageType::CLUSTER_LIST));
}

// radios and sec are compared only when the answer is CLUSTER_RADIOS; the refused rows fill them
// with an empty list and 0 that join() does not check.
void TestDevService::join_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<uint32_t>("team");
    QTest::addColumn<uint32_t>("answer");
    QTest::addColumn<QList<int>>("radios");
    QTest::addColumn<int>("sec");

    QTest::newRow("admin sees all")
        << ADMIN << "Pw-admin1" << 10u << code(MessageType::CLUSTER_RADIOS) << QList<int>{1, 2, 3}
        << 1;
    QTest::newRow("normal sees assigned")
        << NORMAL << "Pw-normal2" << 10u << code(MessageType::CLUSTER_RADIOS) << QList<int>{2} << 0;
    QTest::newRow("supervisor sees all")
        << "super@test.example"
        << "Pw-super8" << 10u << code(MessageType::CLUSTER_RADIOS) << QList<int>{1, 2, 3} << 2;
    // Team 99 does not exist while 11 does and belongs to others, and the two cases get different
    // answers.
    QTest::newRow("unknown team") << NORMAL << "Pw-normal2" << 99u
                                  << code(MessageType::CLUSTER_NOT_FOUND) << QList<int>{} << 0;
    QTest::newRow("other team") << NORMAL << "Pw-normal2" << 11u
                                << code(MessageType::CLUSTER_NOT_YOURS) << QList<int>{} << 0;
}

void TestDevService::join()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(uint32_t, team);
    QFETCH(uint32_t, answer);
    QFETCH(QList<int>, radios);
    QFETCH(int, sec);

    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    const std::optional<Message> reply = client.loginAndJoin(user, password, team);
    QVERIFY(reply);
    QCOMPARE(reply->type(), answer);
    if (answer != code(MessageType::CLUSTER_RADIOS))
        return;
    // Presence is checked apart from the value, since 0 is a valid level for sec and must not
    // stand for a field left out.
    QVERIFY(reply->hasI32List("radios"));
    QVERIFY(reply->hasI32("sec"));
    const Int32List_t serials = reply->getI32List("radios");
    QCOMPARE(QList<int>(serials.begin(), serials.end()), radios);
    QCOMPARE(reply->getI32("sec"), sec);
}

// Two connections of one account compete for team 11, which the seed must limit to one. first has
// to stay in scope until the second answer, or its place would be free again.
void TestDevService::teamFull()
{
    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient first;
    ServiceClient second;
    QVERIFY(first.connectTo(service.port()));
    QVERIFY(second.connectTo(service.port()));
    const QString beta = QStringLiteral("beta@test.example");
    QCOMPARE(first.loginAndJoin(beta, QStringLiteral("Pw-beta6"), 11)->type(),
             code(MessageType::CLUSTER_RADIOS));
    QCOMPARE(second.loginAndJoin(beta, QStringLiteral("Pw-beta6"), 11)->type(),
             code(MessageType::CLUSTER_FULL));
}

void TestDevService::adminRequestBelowLevelOne()
{
    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient normal;
    QVERIFY(normal.connectTo(service.port()));
    QCOMPARE(normal.loginAndJoin(NORMAL, QStringLiteral("Pw-normal2"), 10)->type(),
             code(MessageType::CLUSTER_RADIOS));
    normal.send(Message(code(MessageType::CLUSTER_USERS)));
    std::optional<Message> answer = normal.nextOf(MessageType::FUCK_YOU);
    QVERIFY(answer);
    QCOMPARE(answer->getU32("what"), code(MessageType::CLUSTER_USERS));

    ServiceClient admin;
    QVERIFY(admin.connectTo(service.port()));
    QCOMPARE(admin.loginAndJoin(ADMIN, QStringLiteral("Pw-admin1"), 10)->type(),
             code(MessageType::CLUSTER_RADIOS));
    admin.send(Message(code(MessageType::CLUSTER_USERS)));
    answer = admin.nextOf(MessageType::CLUSTER_USERS);
    QVERIFY(answer);
    QCOMPARE(answer->getI32("me"), 1);
    QCOMPARE(decodeClusterUsers(answer->getSharedBytes("users")).size(), size_t(4));
    QCOMPARE(decodeClusterUsers(answer->getSharedBytes("invites")).size(), size_t(1));
}

// An account without a team stays connected after NO_CLUSTER, sees its invitation and accepts it.
// A second connection then shows that the membership is stored and the invitation used up.
void TestDevService::invitationsBecomeMembership()
{
    ServiceProcess service;
    QVERIFY(service.start());
    const QString invited = QStringLiteral("invited@test.example");
    const QString password = QStringLiteral("Pw-invited7");
    {
        ServiceClient client;
        QVERIFY(client.connectTo(service.port()));
        QCOMPARE(client.login(invited, password)->type(), code(MessageType::NO_CLUSTER));
        client.send(Message(code(MessageType::CLUSTER_INVITES)));
        std::optional<Message> answer = client.next();
        QCOMPARE(answer->type(), code(MessageType::CLUSTER_INVITES));
        QCOMPARE(answer->getI32("count"), 1);
        const ClusterVector_t teams = decodeClusters(answer->getSharedBytes("clusters"));
        QCOMPARE(teams.size(), size_t(1));
        QCOMPARE(teams[0].id, 10);

        Message accept(code(MessageType::CLUSTER_INVITES_ACT));
        accept.setI8("act", 1);
        client.send(accept);
        answer = client.next();
        QCOMPARE(answer->type(), code(MessageType::ACK));
        QCOMPARE(answer->getU32("what"), code(MessageType::CLUSTER_INVITES_ACT));
    }
    ServiceClient again;
    QVERIFY(again.connectTo(service.port()));
    const std::optional<Message> joined = again.loginAndJoin(invited, password, 10);
    QCOMPARE(joined->type(), code(MessageType::CLUSTER_RADIOS));
    QCOMPARE(joined->getI32("sec"), 2);
    again.send(Message(code(MessageType::CLUSTER_INVITES)));
    QCOMPARE(again.nextOf(MessageType::CLUSTER_INVITES)->getI32("count"), 0);
}

// Pins the payload of a telemetry packet: bytes 0 to 7 a sequence number, 8 to 15 the sending time
// in nanoseconds since 1970, and zeros up to the requested size of 40.
void TestDevService::telemetryLayout()
{
    ServiceProcess service;
    QVERIFY(service.start({QStringLiteral("--telemetry-interval"), QStringLiteral("20"),
                           QStringLiteral("--telemetry-size"), QStringLiteral("40")}));
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    QCOMPARE(client.loginAndJoin(NORMAL, QStringLiteral("Pw-normal2"), 10)->type(),
             code(MessageType::CLUSTER_RADIOS));

    uint64_t lastSequence = 0;
    uint64_t lastSent = 0;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Message> packet = client.nextOf(MessageType::TELEMETRY);
        QVERIFY(packet);
        // NORMAL receives radio 2 alone, so the packets form one sequence and each number can be
        // compared with the one before.
        QCOMPARE(packet->getI32("radio"), 2);
        const std::string data = packet->getString("data");
        QCOMPARE(data.size(), size_t(40));
        const uint64_t sequence = readU64(data, 0);
        const uint64_t sent = readU64(data, 8);
        if (i > 0) {
            QCOMPARE(sequence, lastSequence + 1);
            // Equal times are allowed, as two packets may get the same clock reading.
            QVERIFY(sent >= lastSent);
        }
        // 1600000000 s times 10^9 is 1.6e18 ns, which needs 64 bits. A present-day time in
        // microseconds, about 1.7e15, would fail here, so the line also checks the unit.
        QVERIFY(sent > uint64_t(1600000000) * 1000000000u);
        QCOMPARE(data.substr(16), std::string(24, '\0'));
        lastSequence = sequence;
        lastSent = sent;
    }
    QVERIFY(stillServed(client));
}

void TestDevService::silentRadioSendsNothing()
{
    ServiceProcess service;
    // The argument names radio 2 and a time of 0, so it is silent from the start.
    QVERIFY(service.start({QStringLiteral("--telemetry-interval"), QStringLiteral("20"),
                           QStringLiteral("--silence"), QStringLiteral("2:0")}));
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    QCOMPARE(client.loginAndJoin(ADMIN, QStringLiteral("Pw-admin1"), 10)->type(),
             code(MessageType::CLUSTER_RADIOS));
    QSet<int> sending;
    for (int i = 0; i < 8; ++i) {
        const std::optional<Message> packet = client.nextOf(MessageType::TELEMETRY);
        QVERIFY(packet);
        sending.insert(packet->getI32("radio"));
    }
    // Equality checks two things: radio 2 did not show up in the eight packets, and silencing it
    // did not stop 1 or 3.
    QCOMPARE(sending, (QSet<int>{1, 3}));
}

// The rows differ in pacing only; flood() expects the same 300 packets from each of them, so a way
// of sending that loses, repeats or reorders packets fails.
void TestDevService::flood_data()
{
    QTest::addColumn<QStringList>("pacing");
    QTest::newRow("as fast as possible") << QStringList{"--flood", "0"};
    QTest::newRow("each alone, as fast as possible")
        << QStringList{"--flood", "0", "--flood-tick", "0"};
    QTest::newRow("each alone, paced") << QStringList{"--flood", "6000", "--flood-tick", "0"};
    QTest::newRow("1 ms ticks, paced") << QStringList{"--flood", "6000", "--flood-tick", "1"};
}

void TestDevService::flood()
{
    QFETCH(QStringList, pacing);
    ServiceProcess service;
    QVERIFY(service.start(pacing + QStringList{QStringLiteral("--count"), QStringLiteral("300")}));
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    QCOMPARE(client.loginAndJoin(ADMIN, QStringLiteral("Pw-admin1"), 10)->type(),
             code(MessageType::CLUSTER_RADIOS));
    std::map<int32_t, uint64_t> nextSequence;
    for (int i = 0; i < 300; ++i) {
        const std::optional<Message> packet = client.nextOf(MessageType::TELEMETRY);
        QVERIFY2(packet, qPrintable(QStringLiteral("packet %1 missing").arg(i)));
        const int32_t radio = packet->getI32("radio");
        // A radio not seen before starts at 0 in the map, so its first packet must carry 0. The
        // entry is compared and then raised: after packets 0, 1 and 2 it holds 3. A gap, a repeat
        // or a swap within a radio fails at once, while radios may interleave freely.
        QCOMPARE(readU64(packet->getString("data"), 0), nextSequence[radio]++);
    }
    QCOMPARE(nextSequence.size(), size_t(3));
    for (const auto &[radio, count] : nextSequence)
        QCOMPARE(count, uint64_t(100));
    QVERIFY(service.waitForOutput(QStringLiteral("flood: 300 messages sent")));
    // Nothing may follow within 200 ms: the count is an exact end, not a minimum.
    QVERIFY(!client.nextOf(MessageType::TELEMETRY, 200));
}

void TestDevService::badInputClosesOnlyThatConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Each broken packet is a valid KEEPALIVE with one header byte changed, so nothing else can be
    // the reason for the close.
    QByteArray badMagic = packed(Message(code(MessageType::KEEPALIVE)));
    badMagic[0] = 'X';
    QByteArray tooLong = packed(Message(code(MessageType::KEEPALIVE)));
    tooLong[9] = 0x02;
    QByteArray tooShort = packed(Message(code(MessageType::KEEPALIVE)));
    tooShort[11] = 12;
    Message join(code(MessageType::JOIN_CLUSTER));
    join.setU32("cluster", 10);

    QTest::newRow("bad magic") << badMagic;
    QTest::newRow("length above maximum") << tooLong;
    QTest::newRow("length below minimum") << tooShort;
    QTest::newRow("request before login") << packed(join);
}

void TestDevService::badInputClosesOnlyThatConnection()
{
    QFETCH(QByteArray, bytes);

    ServiceProcess service;
    QVERIFY(service.start());
    // The bystander logs in before the bad bytes are sent, so it shows whether the service or
    // another connection suffers from them.
    ServiceClient bystander;
    QVERIFY(bystander.connectTo(service.port()));
    QCOMPARE(bystander.login(ADMIN, QStringLiteral("Pw-admin1"))->type(),
             code(MessageType::CLUSTER_LIST));

    ServiceClient offender;
    QVERIFY(offender.connectTo(service.port()));
    offender.sendRaw(bytes);
    QVERIFY(offender.waitForClose());
    QVERIFY(stillServed(bystander));
}

// In contrast to the header faults above, one flipped bit here costs only the packet. The magic
// and length bytes changed there are left alone, so the service can tell where the next packet
// begins.
void TestDevService::corruptPacketIsIgnored()
{
    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    QByteArray corrupt = packed(Message(code(MessageType::KEEPALIVE)));
    corrupt[19] = char(corrupt[19] ^ 0x01);
    client.sendRaw(corrupt);
    QVERIFY(stillServed(client));
    QCOMPARE(client.login(ADMIN, QStringLiteral("Pw-admin1"))->type(),
             code(MessageType::CLUSTER_LIST));
}

// Logs in, changes a password and joins with the event log on, then searches the log for what must
// not be there and compares the entries that must.
void TestDevService::eventsOmitSecrets()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("events.jsonl"));
    ServiceProcess service;
    QVERIFY(service.start({QStringLiteral("--events"), path}));
    const QString next = QStringLiteral("New-pass9!");
    QByteArray secrets[3];
    {
        ServiceClient client;
        QVERIFY(client.connectTo(service.port()));
        QCOMPARE(client.login(FRESH, QStringLiteral("Pw-fresh5"))->type(),
                 code(MessageType::CHANGE_PW));
        const Message change =
            changePassword(FRESH, QStringLiteral("Pw-fresh5"), next, client.challenge());
        // The proof depends on this connection's challenge, so it is worked out while the client
        // exists.
        secrets[0] =
            passwordProof(*passwordKey(FRESH, QStringLiteral("Pw-fresh5")), client.challenge());
        secrets[1] = *passwordKey(FRESH, next);
        client.send(change);
        QCOMPARE(client.nextOf(MessageType::CLUSTER_LIST)->type(), code(MessageType::CLUSTER_LIST));
        Message join(code(MessageType::JOIN_CLUSTER));
        join.setU32("cluster", 10);
        client.send(join);
        QVERIFY(client.nextOf(MessageType::CLUSTER_RADIOS));
    }
    // The block above has closed the client; waiting for this line makes sure the service has
    // noticed before the log is read.
    QVERIFY(service.waitForOutput(QStringLiteral("connection 1 closed")));
    secrets[2] = *passwordKey(FRESH, QStringLiteral("Pw-fresh5"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    for (const QByteArray &secret : secrets)
        QVERIFY(!content.contains(secret.toHex()));
    QVERIFY(!content.contains("Pw-fresh5"));

    QStringList events;
    QJsonObject authenticate;
    QJsonObject join;
    for (const QByteArray &line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        QCOMPARE(object.value(QStringLiteral("conn")).toInt(), 1);
        const QString event = object.value(QStringLiteral("event")).toString();
        const QString type = object.value(QStringLiteral("type")).toString();
        events << (type.isEmpty() ? event : type);
        if (type == QLatin1String("AUTHENTICATE"))
            authenticate = object;
        if (type == QLatin1String("JOIN_CLUSTER"))
            join = object;
    }
    // Only what the client did appears, in order; the service's answers, such as CLUSTER_LIST, are
    // not logged.
    QCOMPARE(events,
             QStringList({"connect", "AUTHENTICATE", "CHANGE_PW", "JOIN_CLUSTER", "disconnect"}));
    const QJsonArray fields = authenticate.value(QStringLiteral("fields")).toArray();
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[0].toObject().value(QStringLiteral("value")).toString(), FRESH);
    // A blob is described by kind and length alone; the name before it and the team number below
    // keep their values.
    QCOMPARE(fields[1].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("Blob"));
    QCOMPARE(fields[1].toObject().value(QStringLiteral("length")).toInt(), PROOF_SIZE);
    QVERIFY(!fields[1].toObject().contains(QStringLiteral("value")));
    const QJsonObject cluster = join.value(QStringLiteral("fields")).toArray()[0].toObject();
    QCOMPARE(cluster.value(QStringLiteral("name")).toString(), QStringLiteral("cluster"));
    QCOMPARE(cluster.value(QStringLiteral("kind")).toString(), QStringLiteral("U32"));
    QCOMPARE(cluster.value(QStringLiteral("value")).toInt(), 10);
}

void TestDevService::startUpErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    const QString seed = ServiceProcess::testSeed();
    QTest::newRow("missing seed") << QStringList{"--seed", "/nonexistent/seed.json"}
                                  << "cannot read";
    QTest::newRow("bad listen") << QStringList{"--listen", "localhost", "--seed", seed}
                                << "--listen";
    QTest::newRow("tiny telemetry")
        << QStringList{"--telemetry-size", "8", "--seed", seed} << "--telemetry-size";
    QTest::newRow("silence without a time")
        << QStringList{"--silence", "2", "--seed", seed} << "--silence";
    QTest::newRow("flood without count")
        << QStringList{"--flood", "10", "--seed", seed} << "--count";
    QTest::newRow("negative flood tick")
        << QStringList{"--flood", "10", "--count", "5", "--flood-tick", "-1", "--seed", seed}
        << "--flood-tick";
}

void TestDevService::startUpErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QString errors;
    // A time-out also gives -1, but errors then stays empty and the next check fails, so a hanging
    // program does not pass.
    QVERIFY(ServiceProcess::runToExit(arguments, errors) != 0);
    QVERIFY2(errors.contains(error), qPrintable(errors));
}

void TestDevService::stopSignalEndsNormally_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

// Stopped as a service manager or a terminal stops it: status 0, the joined
// client sees its connection end, and nothing listens any more.
void TestDevService::stopSignalEndsNormally()
{
    QFETCH(int, signalNumber);
    ServiceProcess service;
    QVERIFY(service.start());
    ServiceClient client;
    QVERIFY(client.connectTo(service.port()));
    QCOMPARE(client.login(ADMIN, QStringLiteral("Pw-admin1"))->type(),
             code(MessageType::CLUSTER_LIST));
    // stopWith() gives -1 for a process that a signal killed, so 0 means that the service caught
    // the signal and left through its normal exit.
    QCOMPARE(service.stopWith(signalNumber), 0);
    QVERIFY(client.waitForClose());
    ServiceClient late;
    QVERIFY(!late.connectTo(service.port()));
}

// Needs no display: the macro creates a QCoreApplication. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
