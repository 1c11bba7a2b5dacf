/*
 * Checks the series of delays a ReconnectBackoff hands out and what makes that series start over.
 * Time comes from a lambda that reads _now, so a test lets time pass by adding to the field.
 * Jitter makes the exact delays depend on the seed, so they are compared with a base and a
 * tolerance.
 */
#include "ReconnectBackoff.h"

#include <QTest>

using namespace kv;

namespace {

// The undisturbed delays: the first retry at once, then doubling to the cap.
const QList<int> BASE_DELAYS{0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};

// Both ends of the range count. A base of 0 has no spread, so a retry at once has to be exactly 0.
bool withinJitter(int delay, int base)
{
    const int spread = base * ReconnectBackoff::JITTER_PERCENT / 100;
    return delay >= base - spread && delay <= base + spread;
}

} // namespace

class TestReconnectBackoff : public QObject
{
    Q_OBJECT

private slots:
    void firstRetryAtOnceThenDoublingToTheCapWithJitter_data();
    void firstRetryAtOnceThenDoublingToTheCapWithJitter();
    void jitterSpreadsClientsApart();
    void onlyALastingSessionStartsOver_data();
    void onlyALastingSessionStartsOver();
    void resetStartsOver();
    void userAttemptStartsOverAtTheFirstStep();

private:
    // In milliseconds. It keeps its value from one test to the next, which does no harm as the
    // tests only move it forward.
    int64_t _now = 0;
};

void TestReconnectBackoff::firstRetryAtOnceThenDoublingToTheCapWithJitter_data()
{
    QTest::addColumn<uint32_t>("seed");
    // The last seed lies above the range of a signed 32-bit integer.
    for (uint32_t seed : {1u, 2u, 77u, 4000000000u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestReconnectBackoff::firstRetryAtOnceThenDoublingToTheCapWithJitter()
{
    QFETCH(uint32_t, seed);
    ReconnectBackoff backoff([this] { return _now; }, seed);
    for (const int base : BASE_DELAYS) {
        const int delay = backoff.nextDelay();
        QVERIFY2(withinJitter(delay, base),
                 qPrintable(QStringLiteral("%1 for %2").arg(delay).arg(base)));
    }
    // The waits at the cap count as attempts too: nine calls, nine attempts.
    QCOMPARE(backoff.attempts(), BASE_DELAYS.size());
}

void TestReconnectBackoff::jitterSpreadsClientsApart()
{
    QSet<int> secondDelays;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        ReconnectBackoff backoff([this] { return _now; }, seed);
        // The first delay is 0 whatever the seed, so only the second can differ between clients.
        backoff.nextDelay();
        secondDelays.insert(backoff.nextDelay());
    }
    QVERIFY(secondDelays.size() > 10);
}

void TestReconnectBackoff::onlyALastingSessionStartsOver_data()
{
    QTest::addColumn<int64_t>("joinedFor");
    QTest::addColumn<int>("base");
    // Two delays, 0 and 1000, are used up before the join: base 2000 continues the series, base 0
    // starts it over.
    QTest::newRow("dropped 50 ms after the join") << int64_t(50) << 2000;
    QTest::newRow("dropped just short of 30 s") << int64_t(29999) << 2000;
    QTest::newRow("dropped after 30 s") << int64_t(30000) << 0;
}

void TestReconnectBackoff::onlyALastingSessionStartsOver()
{
    QFETCH(int64_t, joinedFor);
    QFETCH(int, base);
    ReconnectBackoff backoff([this] { return _now; }, 5);
    backoff.nextDelay();
    backoff.nextDelay();
    backoff.joined();
    _now += joinedFor;
    QVERIFY(withinJitter(backoff.nextDelay(), base));
    // A failed attempt after the drop does not count as a lasting session.
    _now += 60000;
    QVERIFY(withinJitter(backoff.nextDelay(), base == 0 ? 1000 : 4000));
}

void TestReconnectBackoff::resetStartsOver()
{
    ReconnectBackoff backoff([this] { return _now; }, 9);
    for (int i = 0; i < 5; ++i)
        backoff.nextDelay();
    backoff.reset();
    QCOMPARE(backoff.attempts(), 0);
    QCOMPARE(backoff.nextDelay(), 0);
    QVERIFY(withinJitter(backoff.nextDelay(), 1000));
}

void TestReconnectBackoff::userAttemptStartsOverAtTheFirstStep()
{
    ReconnectBackoff backoff([this] { return _now; }, 9);
    // Seven calls reach the cap of 30000, far from the first step expected below.
    for (int i = 0; i < 7; ++i)
        backoff.nextDelay();
    backoff.userAttempted();
    // The user's attempt was the at-once retry: the next wait is the first
    // step, not another attempt at once and not the grown delay.
    QCOMPARE(backoff.attempts(), 1);
    QVERIFY(withinJitter(backoff.nextDelay(), 1000));
    QVERIFY(withinJitter(backoff.nextDelay(), 2000));
}

QTEST_GUILESS_MAIN(TestReconnectBackoff)
#include "tst_reconnectbackoff.moc"
