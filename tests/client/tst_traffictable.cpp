/*
 * Checks the per-radio traffic counters. A serial has to be opened before count() accepts packets
 * for it, take() hands over what was counted since the last take, and closeAll() stops the
 * counting without losing counts that nobody has taken yet. Times are passed in as fixed values,
 * so the results do not depend on the clock.
 */
#include "TrafficTable.h"

#include <QTest>

using namespace kv;

class TestTrafficTable : public QObject
{
    Q_OBJECT

private slots:
    void takeHandsOnWhatWasCountedOnce();
    void onlyOpenSlotsCount();
    void closedSlotsKeepTheirCountsUntilTaken();
    void slotsAreKeptAcrossTakes();
};

namespace {

constexpr qint64 T0 = 1700000000000; // ms since 1970, UTC

} // namespace

void TestTrafficTable::takeHandsOnWhatWasCountedOnce()
{
    TrafficTable table;
    // Opened out of order on purpose: the taken map is sorted by serial, and 9 is missing from it
    // because nothing was counted there.
    for (int32_t serial : {9, 3, 7})
        table.open(serial);
    QVERIFY(table.count(7, 300, T0));
    QVERIFY(table.count(3, 0, T0 + 1));
    QVERIFY(table.count(7, 700, T0 + 2));
    QVERIFY(table.count(7, 0xffffffffu, T0 + 3)); // the bytes wrap

    const TrafficMap taken = table.take();
    QCOMPARE(taken.keys(), (QList<int32_t>{3, 7}));
    // 300 + 700 + 4294967295 is 4294968295, which leaves 999 modulo 2^32. The packet count is not
    // affected by the wrap.
    QCOMPARE(taken[7].bytes, 999u);
    QCOMPARE(taken[7].packets, uint64_t(3));
    QCOMPARE(taken[7].lastRx, QDateTime::fromMSecsSinceEpoch(T0 + 3, Qt::UTC));
    QCOMPARE(taken[7].lastRx.timeSpec(), Qt::UTC);
    // An empty packet counts as a packet with its time, without bytes.
    QCOMPARE(taken[3].bytes, 0u);
    QCOMPARE(taken[3].packets, uint64_t(1));
    QCOMPARE(taken[3].lastRx, QDateTime::fromMSecsSinceEpoch(T0 + 1, Qt::UTC));

    // The first take() has emptied the counters but left the slots open, so radio 9 can still
    // count afterwards.
    QVERIFY(table.take().isEmpty());
    QVERIFY(table.count(9, 5, T0 + 4));
    QCOMPARE(table.take().keys(), QList<int32_t>{9});
}

void TestTrafficTable::onlyOpenSlotsCount()
{
    TrafficTable table;
    QVERIFY(!table.count(4, 10, T0));
    table.open(5);
    // 4 and 6 are the direct neighbours of the open 5, so a lookup that settles for the nearest
    // slot would be caught.
    QVERIFY(!table.count(4, 10, T0));
    QVERIFY(!table.count(6, 10, T0));
    table.closeAll();
    QVERIFY(!table.count(5, 10, T0));
    QVERIFY(table.take().isEmpty());
    // Slot 5 had nothing to hand over, so closeAll() removed it at once.
    QCOMPARE(table.slotCount(), size_t(0));
}

void TestTrafficTable::closedSlotsKeepTheirCountsUntilTaken()
{
    TrafficTable table;
    for (int32_t serial : {1, 2, 3})
        table.open(serial);
    QVERIFY(table.count(1, 10, T0));
    QVERIFY(table.count(3, 30, T0));
    // A join: radio 2, without counts, goes at once; 1 and 3 stay until taken.
    table.closeAll();
    QCOMPARE(table.slotCount(), size_t(2));
    // Radio 3 is admitted again and counts on from what it had.
    table.open(3);
    QVERIFY(table.count(3, 5, T0 + 1));
    // The slot of radio 1 still exists but is closed: the packet is refused and the total below
    // stays at 10.
    QVERIFY(!table.count(1, 10, T0 + 1));

    const TrafficMap taken = table.take();
    QCOMPARE(taken.keys(), (QList<int32_t>{1, 3}));
    QCOMPARE(taken[1].bytes, 10u);
    // 30 from before the close plus 5 from after the reopening, in two packets.
    QCOMPARE(taken[3].bytes, 35u);
    QCOMPARE(taken[3].packets, uint64_t(2));
    // The closed slot of radio 1 is gone with its last counts.
    QCOMPARE(table.slotCount(), size_t(1));
}

void TestTrafficTable::slotsAreKeptAcrossTakes()
{
    TrafficTable table;
    // Opened from 100 down to 1, so each new serial sorts before those already present.
    for (int32_t serial = 100; serial > 0; --serial)
        table.open(serial);
    for (int round = 0; round < 3; ++round) {
        for (int32_t serial = 1; serial <= 100; ++serial)
            QVERIFY(table.count(serial, uint32_t(serial), T0 + round));
        const TrafficMap taken = table.take();
        QCOMPARE(taken.size(), 100);
        QCOMPARE(taken.firstKey(), 1);
        QCOMPARE(taken.lastKey(), 100);
        // 42 in each round, not 84 or 126, because take() resets the counts while the 100 slots
        // stay.
        QCOMPARE(taken[42].bytes, 42u);
        QCOMPARE(taken[42].packets, uint64_t(1));
        QCOMPARE(table.slotCount(), size_t(100));
    }
}

QTEST_GUILESS_MAIN(TestTrafficTable)
#include "tst_traffictable.moc"
