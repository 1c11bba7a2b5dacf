#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace kv {

// What arrived for one item. Datagrams whose first 16 bytes carry a
// little-endian u64 sequence number and a little-endian u64 send time (ns
// since the epoch, within an hour of the arrival) are also checked for loss,
// duplicates, reordering and latency.
class ItemStats
{
public:
    static constexpr int SEQUENCE_LAYOUT_SIZE = 16;
    static constexpr int64_t PLAUSIBLE_CLOCK_SPAN_NS = 3600LL * 1000 * 1000 * 1000;

    void add(const char *data, int64_t size, int64_t receivedNs);

    uint64_t datagrams() const { return _datagrams; }
    uint64_t bytes() const { return _bytes; }
    uint64_t sequenced() const { return _sequenced; }
    // Sequence numbers between the lowest and highest seen that never came.
    uint64_t lost() const;
    uint64_t duplicates() const { return _duplicates; }
    // Arrivals below the highest sequence number seen before them.
    uint64_t reordered() const { return _reordered; }
    // Nearest-rank percentile of the latencies in ns; 0 with none.
    int64_t latencyPercentile(double fraction) const;
    int64_t latencyMax() const;

    QJsonObject toJson() const;
    QString summary() const;

private:
    uint64_t _datagrams = 0;
    uint64_t _bytes = 0;
    uint64_t _sequenced = 0;
    uint64_t _duplicates = 0;
    uint64_t _reordered = 0;
    uint64_t _minSequence = 0;
    uint64_t _maxSequence = 0;
    std::unordered_set<uint64_t> _seen;
    mutable std::vector<int64_t> _latencies; // sorted on demand
    mutable bool _sorted = true;
};

} // namespace kv
