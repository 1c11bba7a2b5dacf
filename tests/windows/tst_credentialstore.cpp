/*
 * Runs one remember-and-forget cycle against the system password store that the platform provides.
 * The store answers reads through a callback, so the read helper turns that into a blocking call
 * by running the event loop until an answer or a timeout. The test relies on requests taking
 * effect in the order they are issued, since it reads straight after a write or a remove without
 * waiting for either to finish.
 */
#include "KeychainPasswordStore.h"

#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

using kv::PasswordStore;

namespace {

struct ReadResult
{
    PasswordStore::Outcome outcome;
    QString password;
};

} // namespace

// The keychain the window remembers passwords in, on Windows the
// Credential Manager (under wine, wine's own).
class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rememberedAndForgotten();

private:
    std::optional<ReadResult> read(const QString &key);

    std::unique_ptr<PasswordStore> _store;
};

// Runs before each test function, so each one gets a fresh store; a null store skips the test
// instead of failing it.
void TestCredentialStore::init()
{
    _store = kv::systemPasswordStore();
    if (!_store)
        QSKIP("built without QtKeychain");
    QVERIFY(_store->isAvailable());
}

std::optional<ReadResult> TestCredentialStore::read(const QString &key)
{
    // Shared with the callback, which may come after a wait that gave up.
    auto result = std::make_shared<std::optional<ReadResult>>();
    _store->read(key, [result](PasswordStore::Outcome outcome, const QString &password) {
        *result = ReadResult{outcome, password};
    });
    // qWaitFor keeps processing events, which lets the callback run; after 10 seconds the caller
    // gets nullopt, distinct from a NotFound answer.
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, 10000))
        return std::nullopt;
    return *result;
}

void TestCredentialStore::rememberedAndForgotten()
{
    // The random part makes the first NotFound check hold whatever the keychain already contains.
    const QString key = QStringLiteral("test-%1@127.0.0.1:13000")
                            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString password = QStringLiteral("Pw-\u00e4\u20ac-remembered");
    std::optional<ReadResult> result = read(key);
    QVERIFY(result);
    QCOMPARE(result->outcome, PasswordStore::Outcome::NotFound);

    _store->write(key, password);
    result = read(key);
    QVERIFY(result);
    QCOMPARE(result->outcome, PasswordStore::Outcome::Found);
    QCOMPARE(result->password, password);

    _store->remove(key);
    result = read(key);
    QVERIFY(result);
    QCOMPARE(result->outcome, PasswordStore::Outcome::NotFound);
}

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
