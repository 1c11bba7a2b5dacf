/*
 * Adds each batch of taken counts to running totals kept by radio serial.
 */
#include "RadioTotals.h"

namespace kv {

void RadioTotals::addRadios(const Int32List_t &serials)
{
    // operator[] inserts a zeroed entry for a new serial and leaves a known radio's totals alone.
    for (const int32_t serial : serials)
        _radios[serial];
}

void RadioTotals::add(const TrafficMap &taken)
{
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        Radio &radio = _radios[it.key()];
        radio.packets += it->packets;
        radio.bytes += it->bytes;
        // A batch without a time must not erase the last one known.
        if (it->lastRx.isValid())
            radio.lastRx = it->lastRx;
    }
}

} // namespace kv
