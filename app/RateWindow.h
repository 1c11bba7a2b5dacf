#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <limits>

namespace kv {

// Packets and bytes counted per whole second, kept for the last SECONDS
// complete seconds and the current one.
class RateWindow
{
public:
    static constexpr int SECONDS = 5;

    struct Totals
    {
        uint64_t packets = 0;
        uint64_t bytes = 0;
    };

    void add(qint64 second, uint32_t packets, uint32_t bytes);
    // The totals of the SECONDS complete seconds before `second`.
    Totals before(qint64 second);

private:
    static constexpr int SLOTS = SECONDS + 1;
    static size_t slot(qint64 second) { return size_t(((second % SLOTS) + SLOTS) % SLOTS); }
    void advanceTo(qint64 second);

    std::array<uint32_t, SLOTS> _packets{};
    std::array<uint32_t, SLOTS> _bytes{};
    qint64 _newest = std::numeric_limits<qint64>::min();
};

} // namespace kv
