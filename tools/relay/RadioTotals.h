#pragma once

#include "Message.h"
#include "TrafficCounter.h"

#include <QDateTime>
#include <QMap>

#include <cstdint>

namespace kv {

// Per radio, the packets and bytes relayed and the time of the last packet,
// summed from the counts the session takes.
class RadioTotals
{
public:
    struct Radio
    {
        uint64_t packets = 0;
        uint64_t bytes = 0;
        QDateTime lastRx; // UTC; invalid until the first packet
    };

    void clear() { _radios.clear(); }
    // Radios without a packet yet are listed too.
    void addRadios(const Int32List_t &serials);
    void add(const TrafficMap &taken);

    const QMap<int32_t, Radio> &radios() const { return _radios; }

private:
    QMap<int32_t, Radio> _radios;
};

} // namespace kv
