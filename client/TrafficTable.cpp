/*
 * Keeps per-radio counters in a vector sorted by serial, so that find() can use a binary search
 * and take() can fill its map in order. open() inserts where find() points, which keeps the order.
 * A closed slot stays only while it holds counts.
 */
#include "TrafficTable.h"

#include <algorithm>

namespace kv {

std::vector<TrafficTable::Slot>::iterator TrafficTable::find(int32_t serial)
{
    return std::lower_bound(_slots.begin(), _slots.end(), serial,
                            [](const Slot &slot, int32_t key) { return slot.serial < key; });
}

bool TrafficTable::count(int32_t serial, uint32_t bytes, qint64 atMs)
{
    const auto slot = find(serial);
    // find() gives the first slot not below serial: with slots 5 and 9, a search for 7 returns 9,
    // hence the comparison.
    if (slot == _slots.end() || slot->serial != serial || !slot->open)
        return false;
    slot->bytes += bytes;
    ++slot->packets;
    slot->lastRxMs = atMs;
    return true;
}

void TrafficTable::open(int32_t serial)
{
    auto slot = find(serial);
    if (slot == _slots.end() || slot->serial != serial) {
        Slot opened;
        opened.serial = serial;
        slot = _slots.insert(slot, opened);
    }
    slot->open = true;
}

void TrafficTable::closeAll()
{
    _slots.erase(std::remove_if(_slots.begin(), _slots.end(),
                                [](const Slot &slot) { return slot.packets == 0; }),
                 _slots.end());
    // If open() is called for such a serial before the next take, counting goes on from the kept
    // values.
    for (Slot &slot : _slots)
        slot.open = false;
}

TrafficMap TrafficTable::take()
{
    TrafficMap taken;
    for (Slot &slot : _slots) {
        if (slot.packets == 0)
            continue;
        TrafficCounter counter;
        counter.bytes = slot.bytes;
        counter.packets = slot.packets;
        counter.lastRx = QDateTime::fromMSecsSinceEpoch(slot.lastRxMs, Qt::UTC);
        // In serial order: each goes in at the end.
        taken.insert(taken.cend(), slot.serial, counter);
        slot.bytes = 0;
        slot.packets = 0;
    }
    // The counts are copied out by now, so closed slots hold nothing more.
    _slots.erase(
        std::remove_if(_slots.begin(), _slots.end(), [](const Slot &slot) { return !slot.open; }),
        _slots.end());
    return taken;
}

} // namespace kv
