/*
 * Derives a radio's UDP port from its serial number and logs radios that have none.
 */
#include "RelayPort.h"

#include "RelayLog.h"

namespace kv {

std::optional<uint16_t> relayPortFor(int32_t serial, uint16_t base)
{
    // Added in 64 bits, so a serial near the int32_t maximum cannot overflow. Base 13000 takes
    // serials 1 to 52535.
    if (serial < 1 || int64_t(base) + serial > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(base + serial);
}

void reportNoRelayPort(int32_t serial, uint16_t base)
{
    qCDebug(lcRelay).nospace() << "Radio " << serial << " has no UDP port above base " << base
                               << "; left out.";
}

} // namespace kv
