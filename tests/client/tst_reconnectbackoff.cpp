/*
 * Checks the delays between reconnect attempts and that reset() starts the series over.
 */
#include "ReconnectBackoff.h"

#include <QTest>

using namespace kv;

class TestReconnectBackoff : public QObject
{
    Q_OBJECT

private slots:
    void firstRetryAtOnceThenDoublingToTheCap();
    void resetStartsOver();
};

void TestReconnectBackoff::firstRetryAtOnceThenDoublingToTheCap()
{
    ReconnectBackoff backoff;
    QList<int> delays;
    // The seventh delay would be 32000 by doubling and is capped at 30000. Two more calls show
    // that the cap holds.
    for (int i = 0; i < 9; ++i)
        delays << backoff.nextDelay();
    QCOMPARE(delays, (QList<int>{0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    QCOMPARE(backoff.attempts(), 9);
}

void TestReconnectBackoff::resetStartsOver()
{
    ReconnectBackoff backoff;
    for (int i = 0; i < 5; ++i)
        backoff.nextDelay();
    // Without the reset the sixth delay would be 16000.
    backoff.reset();
    QCOMPARE(backoff.attempts(), 0);
    QCOMPARE(backoff.nextDelay(), 0);
    QCOMPARE(backoff.nextDelay(), 1000);
}

QTEST_GUILESS_MAIN(TestReconnectBackoff)
#include "tst_reconnectbackoff.moc"
