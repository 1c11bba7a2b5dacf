#pragma once

#include "TrafficCounter.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace kv {

// The traffic counted per radio between takes. A radio's slot, once open,
// is kept across takes and only zeroed, so counting a packet of a known
// radio allocates nothing. Slots are ordered by serial; a take hands on
// those counted since the last one. Not locked: the owner guards it.
class TrafficTable
{
public:
    // Counts a packet of bytes that arrived at atMs (UTC, ms since 1970) for
    // a radio with an open slot; false when the radio has none.
    bool count(int32_t serial, uint32_t bytes, qint64 atMs);
    // Opens the radio's slot; its counts since the last take are kept.
    void open(int32_t serial);
    // Closes every slot (the radios admitted change): slots without counts
    // go now, the others at the next take.
    void closeAll();
    // The radios counted since the last take, by serial; their slots are
    // zeroed, and closed ones dropped.
    TrafficMap take();

    size_t slotCount() const { return _slots.size(); }

private:
    struct Slot
    {
        int32_t serial = 0;
        bool open = false;
        uint32_t bytes = 0; // wraps modulo 2^32
        uint64_t packets = 0;
        qint64 lastRxMs = 0;
    };
    std::vector<Slot>::iterator find(int32_t serial);

    std::vector<Slot> _slots;
};

} // namespace kv
