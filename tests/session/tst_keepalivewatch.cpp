/*
 * Drives a KeepaliveWatch by hand, with no timer or connection: tick() counts one more unanswered
 * keepalive and asks for it to be sent until KEEPALIVE_LIMIT are out, then asks to give up.
 * reset() restores the whole allowance.
 */
#include "KeepaliveWatch.h"

#include <QTest>

using namespace kv;

class TestKeepaliveWatch : public QObject
{
    Q_OBJECT

private slots:
    void silentServiceIsGivenUpOnTheSixthTick();
    void answerResetsTheCount();
    void givingUpRepeatsUntilReset();
};

void TestKeepaliveWatch::silentServiceIsGivenUpOnTheSixthTick()
{
    KeepaliveWatch watch;
    // missed() equals the limit when the loop ends, so the tick after it is the first one past the
    // allowance.
    for (int i = 1; i <= KeepaliveWatch::KEEPALIVE_LIMIT; ++i) {
        QCOMPARE(watch.tick(), KeepaliveWatch::Action::Send);
        QCOMPARE(watch.missed(), i);
    }
    QCOMPARE(watch.tick(), KeepaliveWatch::Action::GiveUp);
}

void TestKeepaliveWatch::answerResetsTheCount()
{
    KeepaliveWatch watch;
    for (int i = 0; i < KeepaliveWatch::KEEPALIVE_LIMIT; ++i)
        watch.tick();
    watch.reset();
    QCOMPARE(watch.missed(), 0);
    // A full allowance again before the watch gives up.
    for (int i = 0; i < KeepaliveWatch::KEEPALIVE_LIMIT; ++i)
        QCOMPARE(watch.tick(), KeepaliveWatch::Action::Send);
    QCOMPARE(watch.tick(), KeepaliveWatch::Action::GiveUp);
}

void TestKeepaliveWatch::givingUpRepeatsUntilReset()
{
    KeepaliveWatch watch;
    // One tick more than the limit: the watch has already given up once before the first check.
    for (int i = 0; i <= KeepaliveWatch::KEEPALIVE_LIMIT; ++i)
        watch.tick();
    QCOMPARE(watch.tick(), KeepaliveWatch::Action::GiveUp);
    watch.reset();
    QCOMPARE(watch.tick(), KeepaliveWatch::Action::Send);
}

QTEST_GUILESS_MAIN(TestKeepaliveWatch)
#include "tst_keepalivewatch.moc"
