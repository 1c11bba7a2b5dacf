#include "RateWindow.h"

namespace kv {

void RateWindow::add(qint64 second, uint32_t packets, uint32_t bytes)
{
    advanceTo(second);
    // A count for a second that has left the window is dropped.
    if (second <= _newest - SLOTS)
        return;
    _packets[slot(second)] += packets;
    _bytes[slot(second)] += bytes;
}

RateWindow::Totals RateWindow::before(qint64 second)
{
    advanceTo(second);
    Totals totals;
    for (qint64 s = second - SECONDS; s < second; ++s) {
        totals.packets += _packets[slot(s)];
        totals.bytes += _bytes[slot(s)];
    }
    return totals;
}

void RateWindow::advanceTo(qint64 second)
{
    if (second <= _newest)
        return;
    if (_newest == std::numeric_limits<qint64>::min() || second - _newest >= SLOTS) {
        _packets.fill(0);
        _bytes.fill(0);
    } else {
        for (qint64 s = _newest + 1; s <= second; ++s) {
            _packets[slot(s)] = 0;
            _bytes[slot(s)] = 0;
        }
    }
    _newest = second;
}

} // namespace kv
