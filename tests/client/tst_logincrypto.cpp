/*
 * Pins the exact bytes of the two login steps: passwordKey() derives a key from user name and
 * password, and passwordProof() combines such a key with a challenge. Because the results are
 * compared with fixed answers, a change to the salt, the text encoding or the cost settings shows
 * up as a different key.
 */
#include "LoginCrypto.h"

#include <QTest>

using namespace kv;

// Known answers computed once with an independent Argon2id/HMAC implementation.
class TestLoginCrypto : public QObject
{
    Q_OBJECT

private slots:
    void passwordKey_data();
    void passwordKey();
    void userNameIsTakenAsGiven();
    void charactersOutsideLatin1BecomeQuestionMarks();
    void passwordProof();
};

void TestLoginCrypto::passwordKey_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("ascii") << QStringLiteral("alice") << QStringLiteral("Secret-123")
                           << QByteArray::fromHex(
                                  "8a3d3132825b83d552b23aa71b3dbc8816bed604111359e1"
                                  "8d2aeab3fb14b7e902cb0e9c693238086afc0701616a7b77");
    // An empty password is valid input and yields a key like any other.
    QTest::newRow("empty password")
        << QStringLiteral("bob") << QString()
        << QByteArray::fromHex("9c8858b1a3cda49133fc106c846b2760b44d41dd5560ff50"
                               "b160a422a52ad6e4823a22e3907d2b508792b2c08c354fa1");
    // Latin-1 bytes, not UTF-8: 0xFC and 0xE9.
    QTest::newRow("latin-1") << QStringLiteral("j\u00fcrgen") << QStringLiteral("caf\u00e9")
                             << QByteArray::fromHex(
                                    "8878200bfd403226c2a4b2e3e4ed828d29d66f6805bad8b6"
                                    "bf7d62ac76d853ea879a52f87d7715d3bc343d19282a0343");
}

void TestLoginCrypto::passwordKey()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, key);

    const std::optional<QByteArray> derived = kv::passwordKey(user, password);
    // An empty optional means that no key could be derived. It has to be ruled out before the
    // value is used below.
    QVERIFY(derived.has_value());
    QCOMPARE(derived->size(), PASSWORD_KEY_SIZE);
    // Compared as hex so that a mismatch prints readable text. The 96 digits in a row stand for 48
    // bytes.
    QCOMPARE(derived->toHex(), key.toHex());
}

void TestLoginCrypto::userNameIsTakenAsGiven()
{
    // Lower-casing is the caller's job: a capital changes the salt.
    const std::optional<QByteArray> upper =
        kv::passwordKey(QStringLiteral("Alice"), QStringLiteral("Secret-123"));
    QVERIFY(upper.has_value());
    // Differs from the "ascii" row, which has the same password and the same name with a small a.
    QCOMPARE(upper->toHex(), QByteArray("67efa056cb94363981ebdbcae161cd46f568e2f73e2beeffbe837db3"
                                        "9880f4965fad9b653afd081abf4a9238a1144238"));
}

void TestLoginCrypto::charactersOutsideLatin1BecomeQuestionMarks()
{
    const QByteArray expected =
        QByteArray::fromHex("248e1cd23ac2181e11bf4a0b8d3ac54cac5d6ba3cd18dd38"
                            "33cfb23945f5097e09b6e9ffd1437be63b8322e6d3dcb841");
    // U+0153 and U+20AC have no Latin-1 byte, so both spellings reach the derivation as "?ser" and
    // "pa?s" and give one and the same key.
    const std::optional<QByteArray> plain =
        kv::passwordKey(QStringLiteral("?ser"), QStringLiteral("pa?s"));
    const std::optional<QByteArray> wide =
        kv::passwordKey(QStringLiteral("\u0153ser"), QStringLiteral("pa\u20acs"));
    QVERIFY(plain.has_value());
    QVERIFY(wide.has_value());
    QCOMPARE(plain->toHex(), expected.toHex());
    QCOMPARE(wide->toHex(), expected.toHex());
}

void TestLoginCrypto::passwordProof()
{
    // The key of the "ascii" row above, so the two tests together follow one login from password
    // to proof.
    const QByteArray key = QByteArray::fromHex("8a3d3132825b83d552b23aa71b3dbc8816bed604111359e1"
                                               "8d2aeab3fb14b7e902cb0e9c693238086afc0701616a7b77");
    QByteArray challenge(CHALLENGE_SIZE, 0);
    // Counting up 0, 1, 2 and so on makes positions matter: a reversed or shortened challenge
    // would change the proof.
    for (int i = 0; i < CHALLENGE_SIZE; ++i)
        challenge[i] = char(i);

    const QByteArray proof = kv::passwordProof(key, challenge);
    QCOMPARE(proof.size(), PROOF_SIZE);
    QCOMPARE(proof.toHex(), QByteArray("c0218bdc72e8877a207cc22008eb7d07"
                                       "c0c8bfae83aec2e871b1ae891a82664d"));
}

QTEST_GUILESS_MAIN(TestLoginCrypto)
#include "tst_logincrypto.moc"
