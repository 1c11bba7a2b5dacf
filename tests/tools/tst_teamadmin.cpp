#include "GeneratedPassword.h"
#include "LoginCrypto.h"
#include "MessageType.h"
#include "Records.h"
#include "SeedReader.h"
#include "TeamAdmin.h"

#include <QSet>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(kv::Message)

using namespace kv;

namespace {

constexpr int32_t TEAM = 10;
constexpr int32_t ADMIN = 1;
constexpr int32_t NORMAL = 2;
constexpr int32_t OUTSIDER = 3;
constexpr int32_t INVITED = 4;
constexpr int32_t SUPERVISOR = 5;

const char SEED[] = R"({
  "users": [
    { "id": 1, "name": "Alice", "email": "alice@test.example", "password": "Pw-1aaaa" },
    { "id": 2, "name": "Bob", "email": "bob@test.example", "password": "Pw-2bbbb",
      "mustChangePassword": true },
    { "id": 3, "name": "Carol", "email": "Carol@Test.Example", "password": "Pw-3cccc" },
    { "id": 4, "name": "Dan", "email": "dan@test.example", "password": "Pw-4dddd" },
    { "id": 5, "name": "Eve", "email": "eve@test.example", "password": "Pw-5eeee" },
    { "id": 6, "name": "Root", "email": "root@test.example", "password": "Pw-6ffff",
      "serviceAdmin": true }
  ],
  "teams": [
    { "id": 10, "name": "Alpha", "radios": [1, 2, 3], "maxConnections": 5,
      "members": [ { "user": 1, "level": 1, "radios": [] },
                   { "user": 2, "level": 0, "radios": [2] },
                   { "user": 5, "level": 2, "radios": [] },
                   { "user": 6, "level": 0, "radios": [] } ],
      "invites": [ { "user": 4, "level": 0 } ] },
    { "id": 11, "name": "Beta", "radios": [9], "maxConnections": 1,
      "members": [ { "user": 3, "level": 1, "radios": [] } ] }
  ]
})";

const MessageType ADMIN_REQUESTS[] = {
    MessageType::RESET_PW,
    MessageType::CLUSTER_USERS,
    MessageType::CLUSTER_USER_REMOVE,
    MessageType::CLUSTER_USER_UPDATE,
    MessageType::CLUSTER_USER_RADIOS,
    MessageType::CLUSTER_USER_RADIO_SEC,
    MessageType::USER_EXISTS,
    MessageType::USER_JOIN_CLUSTER,
    MessageType::USER_ADD,
};

Message request(MessageType type)
{
    return Message(code(type));
}

Message withUser(MessageType type, int32_t user)
{
    Message m(code(type));
    m.setI32("user", user);
    return m;
}

Message registration(const char *name, const char *email)
{
    Message m(code(MessageType::USER_JOIN_CLUSTER));
    m.setString("n", name);
    m.setString("e", email);
    return m;
}

bool passesPolicy(const QString &password)
{
    const auto any = [&](auto test) { return std::any_of(password.begin(), password.end(), test); };
    return password.size() >= 8 && any([](QChar c) { return c.isUpper(); }) &&
           any([](QChar c) { return c.isLower(); }) && any([](QChar c) { return c.isDigit(); }) &&
           any([](QChar c) { return !c.isLetterOrNumber(); });
}

} // namespace

class TestTeamAdmin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void refusedBelowLevelOne_data();
    void refusedBelowLevelOne();
    void supervisorMayAdminister();
    void malformedRequestsFail_data();
    void malformedRequestsFail();
    void refusals_data();
    void refusals();
    void clusterUsers();
    void removeMemberAndInvitation();
    void updateLevelChangesVisibleRadios();
    void userRadios();
    void assignAndUnassignRadios();
    void resetPassword();
    void userExists_data();
    void userExists();
    void registerUser();
    void addUserInvites();
    void generatedPasswordsPassPolicy();

private:
    Message answer(const Message &m, int32_t actor = ADMIN, int32_t team = TEAM)
    {
        return TeamAdmin(_store).answer(m, actor, team);
    }
    void expectFailed(const Message &reply, MessageType type)
    {
        QCOMPARE(reply.type(), code(MessageType::FAILED));
        QCOMPARE(reply.getU32("what"), code(type));
        QVERIFY(!reply.getString("msg").empty());
    }

    ServiceStore _seeded;
    ServiceStore _store;
};

void TestTeamAdmin::initTestCase()
{
    QString error;
    std::optional<Seed> seed = readSeed(QByteArray(SEED), error);
    QVERIFY2(seed, qPrintable(error));
    _seeded = std::move(seed->store);
}

void TestTeamAdmin::init()
{
    _store = _seeded;
}

void TestTeamAdmin::refusedBelowLevelOne_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("actor");
    QTest::addColumn<int>("team");
    for (MessageType type : ADMIN_REQUESTS)
        QTest::addRow("%s from normal", messageTypeName(code(type)))
            << int(code(type)) << NORMAL << TEAM;
    QTest::newRow("not joined") << int(code(MessageType::CLUSTER_USERS)) << ADMIN << 0;
    QTest::newRow("admin elsewhere") << int(code(MessageType::CLUSTER_USERS)) << OUTSIDER << TEAM;
}

void TestTeamAdmin::refusedBelowLevelOne()
{
    QFETCH(int, type);
    QFETCH(int, actor);
    QFETCH(int, team);
    Message m{uint32_t(type)};
    m.setI32("user", OUTSIDER);
    const Message reply = answer(m, actor, team);
    QCOMPARE(reply.type(), code(MessageType::FUCK_YOU));
    QCOMPARE(reply.getU32("what"), uint32_t(type));
}

void TestTeamAdmin::supervisorMayAdminister()
{
    QCOMPARE(answer(request(MessageType::CLUSTER_USERS), SUPERVISOR).type(),
             code(MessageType::CLUSTER_USERS));
}

void TestTeamAdmin::malformedRequestsFail_data()
{
    QTest::addColumn<int>("type");
    // CLUSTER_USERS has no fields to leave out.
    for (MessageType type : ADMIN_REQUESTS)
        if (type != MessageType::CLUSTER_USERS)
            QTest::addRow("%s", messageTypeName(code(type))) << int(code(type));
}

void TestTeamAdmin::malformedRequestsFail()
{
    QFETCH(int, type);
    expectFailed(answer(Message(uint32_t(type))), MessageType(type));
}

void TestTeamAdmin::refusals_data()
{
    QTest::addColumn<Message>("request");

    Message levelTooHigh = withUser(MessageType::CLUSTER_USER_UPDATE, NORMAL);
    levelTooHigh.setI8("sec", 3);
    Message ownLevel = withUser(MessageType::CLUSTER_USER_UPDATE, ADMIN);
    ownLevel.setI8("sec", 0);
    Message inviteLevel = withUser(MessageType::CLUSTER_USER_UPDATE, INVITED);
    inviteLevel.setI8("sec", 1);
    Message foreignRadio = withUser(MessageType::CLUSTER_USER_RADIO_SEC, NORMAL);
    foreignRadio.setI32("radio", 9);
    foreignRadio.setI32("cmd", 30);
    Message unknownCommand = withUser(MessageType::CLUSTER_USER_RADIO_SEC, NORMAL);
    unknownCommand.setI32("radio", 1);
    unknownCommand.setI32("cmd", 31);
    Message adminAccount = registration("New", "new@test.example");
    adminAccount.setI8("a", 1);
    Message lookUpBadEmail(code(MessageType::USER_EXISTS));
    lookUpBadEmail.setString("email", "bob@test");
    Message addMember = withUser(MessageType::USER_ADD, NORMAL);
    addMember.setI32("_", 0);
    Message addInvited = withUser(MessageType::USER_ADD, INVITED);
    addInvited.setI32("_", 0);
    Message addBadLevel = withUser(MessageType::USER_ADD, OUTSIDER);
    addBadLevel.setI32("_", -1);
    Message addNobody = withUser(MessageType::USER_ADD, 99);
    addNobody.setI32("_", 0);

    QTest::newRow("remove self") << withUser(MessageType::CLUSTER_USER_REMOVE, ADMIN);
    QTest::newRow("remove outsider") << withUser(MessageType::CLUSTER_USER_REMOVE, OUTSIDER);
    QTest::newRow("level out of range") << levelTooHigh;
    QTest::newRow("own level") << ownLevel;
    QTest::newRow("level of an invitation") << inviteLevel;
    QTest::newRow("radios of an invitation") << withUser(MessageType::CLUSTER_USER_RADIOS, INVITED);
    QTest::newRow("radio of another team") << foreignRadio;
    QTest::newRow("unknown radio command") << unknownCommand;
    QTest::newRow("reset own password") << withUser(MessageType::RESET_PW, ADMIN);
    QTest::newRow("reset outsider") << withUser(MessageType::RESET_PW, OUTSIDER);
    QTest::newRow("reset service admin") << withUser(MessageType::RESET_PW, 6);
    QTest::newRow("look up invalid address") << lookUpBadEmail;
    QTest::newRow("register administrator") << adminAccount;
    QTest::newRow("register taken address") << registration("Bob again", "BOB@test.example");
    QTest::newRow("register invalid address") << registration("Dot", "dot@-lab.example");
    QTest::newRow("register address with a space") << registration("Pad", " pad@test.example");
    QTest::newRow("add member") << addMember;
    QTest::newRow("add invited") << addInvited;
    QTest::newRow("add with bad level") << addBadLevel;
    QTest::newRow("add unknown account") << addNobody;
}

void TestTeamAdmin::refusals()
{
    QFETCH(Message, request);
    expectFailed(answer(request), MessageType(request.type()));
}

void TestTeamAdmin::clusterUsers()
{
    const Message reply = answer(request(MessageType::CLUSTER_USERS));
    QCOMPARE(reply.type(), code(MessageType::CLUSTER_USERS));
    QCOMPARE(reply.getI32("me"), ADMIN);
    const ClusterUserVector_t users = decodeClusterUsers(reply.getSharedBytes("users"));
    const ClusterUserVector_t invites = decodeClusterUsers(reply.getSharedBytes("invites"));
    QCOMPARE(users.size(), size_t(4));
    QCOMPARE(users[1].userId, NORMAL);
    QCOMPARE(users[1].name, std::string("Bob"));
    QCOMPARE(users[1].email, std::string("bob@test.example"));
    QCOMPARE(users[1].securityLevel, SecurityNormal);
    QCOMPARE(users[1].resetPending, 1);
    QCOMPARE(users[2].securityLevel, SecuritySupervisor);
    QCOMPARE(users[0].resetPending, 0);
    QCOMPARE(invites.size(), size_t(1));
    QCOMPARE(invites[0].userId, INVITED);
}

void TestTeamAdmin::removeMemberAndInvitation()
{
    for (int32_t user : {NORMAL, INVITED}) {
        const Message reply = answer(withUser(MessageType::CLUSTER_USER_REMOVE, user));
        QCOMPARE(reply.type(), code(MessageType::CLUSTER_USER_REMOVE));
        QCOMPARE(reply.getU32("what"), uint32_t(user));
    }
    const ServiceTeam *team = _store.team(TEAM);
    QVERIFY(!ServiceStore::member(*team, NORMAL));
    QVERIFY(!ServiceStore::invite(*team, INVITED));
    QVERIFY(_store.visibleRadios(NORMAL, TEAM).empty());
}

void TestTeamAdmin::updateLevelChangesVisibleRadios()
{
    QCOMPARE(_store.visibleRadios(NORMAL, TEAM), Int32List_t({2}));
    Message m = withUser(MessageType::CLUSTER_USER_UPDATE, NORMAL);
    m.setI8("sec", 2);
    const Message reply = answer(m);
    QCOMPARE(reply.type(), code(MessageType::CLUSTER_USER_UPDATE));
    QCOMPARE(reply.getI32("user"), NORMAL);
    QVERIFY(reply.hasI8("sec"));
    QCOMPARE(reply.getI8("sec"), int8_t(2));
    QCOMPARE(_store.visibleRadios(NORMAL, TEAM), Int32List_t({1, 2, 3}));
}

void TestTeamAdmin::userRadios()
{
    const Message reply = answer(withUser(MessageType::CLUSTER_USER_RADIOS, NORMAL));
    QCOMPARE(reply.type(), code(MessageType::CLUSTER_USER_RADIOS));
    QCOMPARE(reply.getI32("user"), NORMAL);
    QCOMPARE(reply.getString("name"), std::string("Bob"));
    QCOMPARE(reply.getI32("all_cnt"), 3);
    QCOMPARE(reply.getI32("user_cnt"), 1);
    QCOMPARE(reply.getI32List("all"), Int32List_t({1, 2, 3}));
    QCOMPARE(reply.getI32List("user"), Int32List_t({2}));
}

void TestTeamAdmin::assignAndUnassignRadios()
{
    const auto command = [&](int32_t cmd, int32_t radio) {
        Message m = withUser(MessageType::CLUSTER_USER_RADIO_SEC, NORMAL);
        m.setI32("radio", radio);
        m.setI32("cmd", cmd);
        const Message reply = answer(m);
        QCOMPARE(reply.type(), code(MessageType::CLUSTER_USER_RADIO_SEC));
        QCOMPARE(reply.getI32("user"), NORMAL);
        QCOMPARE(reply.getI32("radio"), radio);
        QCOMPARE(reply.getI32("cmd"), cmd);
    };
    command(30, 3);
    command(30, 3);
    QCOMPARE(_store.visibleRadios(NORMAL, TEAM), Int32List_t({2, 3}));
    command(44, 2);
    QCOMPARE(_store.visibleRadios(NORMAL, TEAM), Int32List_t({3}));
}

void TestTeamAdmin::resetPassword()
{
    const Message reply = answer(withUser(MessageType::RESET_PW, SUPERVISOR));
    QCOMPARE(reply.type(), code(MessageType::RESET_PW));
    QCOMPARE(reply.getI32("1"), SUPERVISOR);
    const QString password = QString::fromStdString(reply.getString("1"));
    QVERIFY(passesPolicy(password));
    const ServiceAccount *account = _store.account(SUPERVISOR);
    QVERIFY(account->mustChangePassword);
    QCOMPARE(account->key, *passwordKey(QStringLiteral("eve@test.example"), password));
}

void TestTeamAdmin::userExists_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("verdict");
    QTest::newRow("unknown") << "nobody@test.example" << 0;
    QTest::newRow("member") << "bob@test.example" << -NORMAL;
    QTest::newRow("invited, not a member") << "dan@test.example" << INVITED;
    QTest::newRow("other team, any case") << "CAROL@test.example" << OUTSIDER;
}

void TestTeamAdmin::userExists()
{
    QFETCH(QString, email);
    QFETCH(int, verdict);
    Message m(code(MessageType::USER_EXISTS));
    m.setString("email", email.toStdString());
    const Message reply = answer(m);
    QCOMPARE(reply.type(), code(MessageType::USER_EXISTS));
    QCOMPARE(reply.getI32("user"), verdict);
    QCOMPARE(reply.getString("email"), email.toStdString());
}

void TestTeamAdmin::registerUser()
{
    Message m = registration("Frank", "Frank.O'Neil+ops@Test-Lab.Example");
    m.setI8("a", 0);
    const Message reply = answer(m);
    QCOMPARE(reply.type(), code(MessageType::USER_JOIN_CLUSTER));
    const SharedBytes_t bytes = reply.getSharedBytes("_");
    QVERIFY(bytes);
    RecordReader reader(bytes->data(), uint32_t(bytes->size()));
    user_t user;
    QVERIFY(decode(reader, user));
    QCOMPARE(user.id, 7);
    QCOMPARE(user.name, std::string("Frank"));
    QCOMPARE(user.email, std::string("frank.o'neil+ops@test-lab.example"));
    QCOMPARE(user.admin, uint8_t(0));

    const QString password = QString::fromStdString(reply.getString("_"));
    QVERIFY(passesPolicy(password));
    const ServiceAccount *account = _store.account(7);
    QVERIFY(account && account->mustChangePassword);
    QCOMPARE(account->key,
             *passwordKey(QStringLiteral("frank.o'neil+ops@test-lab.example"), password));
    QVERIFY(!ServiceStore::member(*_store.team(TEAM), 7));
}

void TestTeamAdmin::addUserInvites()
{
    Message m = withUser(MessageType::USER_ADD, OUTSIDER);
    m.setI32("_", 2);
    const Message reply = answer(m);
    QCOMPARE(reply.type(), code(MessageType::ACK));
    QCOMPARE(reply.getU32("what"), code(MessageType::USER_ADD));
    const TeamInvite *invite = ServiceStore::invite(*_store.team(TEAM), OUTSIDER);
    QVERIFY(invite);
    QCOMPARE(invite->level, 2);
    QVERIFY(_store.answerInvites(OUTSIDER, true));
    QCOMPARE(ServiceStore::member(*_store.team(TEAM), OUTSIDER)->level, 2);
}

void TestTeamAdmin::generatedPasswordsPassPolicy()
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString password = generatePassword();
        QVERIFY2(passesPolicy(password), qPrintable(password));
        seen.insert(password);
    }
    QCOMPARE(seen.size(), 200);
}

QTEST_GUILESS_MAIN(TestTeamAdmin)
#include "tst_teamadmin.moc"
