#include "LoginCrypto.h"
#include "SeedReader.h"

#include <QTest>

using namespace kv;

class TestSeedReader : public QObject
{
    Q_OBJECT

private slots:
    void readsAccountsAsKeys();
    void rejectsBadSeeds_data();
    void rejectsBadSeeds();
};

void TestSeedReader::readsAccountsAsKeys()
{
    QString error;
    const std::optional<Seed> seed = readSeed(R"({
      "users": [ { "id": 1, "name": "Ada", "email": "Ada@Example.org", "password": "Demo-pass1",
                   "mustChangePassword": true },
                 { "id": 2, "name": "Ben", "email": "ben@example.org", "password": "Demo-pass2",
                   "serviceAdmin": true, "extra": 5 } ],
      "teams": [ { "id": 7, "name": "Red", "radios": [101, 102], "maxConnections": 10,
                   "members": [ { "user": 1, "level": 1, "radios": [] } ],
                   "invites": [ { "user": 2, "level": 0 } ] } ] })",
                                              error);
    QVERIFY2(seed, qPrintable(error));
    const ServiceAccount *ada = seed->store.findLogin("ADA@example.org");
    QVERIFY(ada);
    QCOMPARE(ada->email, QStringLiteral("ada@example.org"));
    QCOMPARE(ada->key,
             *passwordKey(QStringLiteral("ada@example.org"), QStringLiteral("Demo-pass1")));
    QVERIFY(ada->mustChangePassword);
    QVERIFY(seed->store.account(2)->serviceAdmin);
    QCOMPARE(seed->store.teamsOf(1).size(), size_t(1));
    QCOMPARE(seed->store.invitesOf(2).size(), size_t(1));
    QCOMPARE(seed->logins.size(), size_t(2));
    QCOMPARE(seed->logins[0].role, QStringLiteral("Admin in Red, must change password"));
}

void TestSeedReader::rejectsBadSeeds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    const QByteArray user = R"({ "id": 1, "name": "A", "email": "a@x", "password": "p" })";
    QTest::newRow("not JSON") << QByteArray("{ users: ") << "not valid JSON";
    QTest::newRow("not an object") << QByteArray("[1]") << "the seed is not an object";
    QTest::newRow("users not an array") << QByteArray(R"({"users": 3})") << "\"users\"";
    QTest::newRow("missing password")
        << QByteArray(R"({"users": [{"id": 1, "name": "A", "email": "a@x"}]})")
        << "users[0] needs the string \"password\"";
    QTest::newRow("duplicate id") << "{\"users\": [" + user + "," + user + "]}"
                                  << "users[1] has an id";
    QTest::newRow("unknown member")
        << "{\"users\": [" + user +
               R"(], "teams": [{"id": 7, "name": "R", "radios": [], "maxConnections": 1,
                   "members": [{"user": 9, "level": 0, "radios": []}]}]})"
        << "teams[0].members[0] names an unknown user";
    QTest::newRow("radio not a number")
        << "{\"users\": [" + user +
               R"(], "teams": [{"id": 7, "name": "R", "radios": ["x"], "maxConnections": 1}]})"
        << "teams[0] needs integers in \"radios\"";
}

void TestSeedReader::rejectsBadSeeds()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString reason;
    QVERIFY(!readSeed(json, reason));
    QVERIFY2(reason.contains(error), qPrintable(reason));
}

QTEST_GUILESS_MAIN(TestSeedReader)
#include "tst_seedreader.moc"
