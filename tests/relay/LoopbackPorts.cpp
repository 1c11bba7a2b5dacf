/*
 * Finds a base port on the loopback address whose asked-for offsets can all be bound, by letting
 * the system pick a free port and then trying the others, starting over with a new base when one
 * is taken.
 */
#include "LoopbackPorts.h"

#include <QHostAddress>
#include <QNetworkProxy>

#include <algorithm>

namespace kv::test {

namespace {

constexpr int ATTEMPTS = 100;

std::unique_ptr<QUdpSocket> bindLoopback(int port)
{
    auto socket = std::make_unique<QUdpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy); // no system proxy look-up thread
    if (!socket->bind(QHostAddress::LocalHost, static_cast<uint16_t>(port),
                      QAbstractSocket::DontShareAddress))
        return nullptr;
    return socket;
}

} // namespace

bool LoopbackPorts::open(const std::vector<int> &offsets)
{
    const int highest = offsets.empty() ? 0 : *std::max_element(offsets.begin(), offsets.end());
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        _receivers.clear();
        int base = 0;
        // The probe is closed again at the end of this if, which frees the base port for a
        // receiver at offset 0.
        if (auto probe = bindLoopback(0))
            base = probe->localPort();
        // With base 65500 and highest offset 102 the port would not fit in 16 bits.
        if (base == 0 || base + highest > 65535)
            continue;
        bool all = true;
        for (const int offset : offsets) {
            auto socket = bindLoopback(base + offset);
            if (!socket) {
                all = false;
                break;
            }
            _receivers[offset] = std::move(socket);
        }
        if (all) {
            _base = static_cast<uint16_t>(base);
            return true;
        }
    }
    _receivers.clear();
    return false;
}

} // namespace kv::test
