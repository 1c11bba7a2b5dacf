#pragma once

#include <QUdpSocket>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kv::test {

// A base port on 127.0.0.1 that is free, with receivers already bound at
// base + offset for each asked-for offset.
class LoopbackPorts
{
public:
    // Tries a bounded number of ephemeral bases; false when none worked.
    bool open(const std::vector<int> &offsets);

    // Closes the receivers, leaving their ports free for another process.
    void releaseReceivers() { _receivers.clear(); }
    // Closes one receiver, leaving its port free.
    void close(int offset) { _receivers.erase(offset); }

    uint16_t base() const { return _base; }
    QUdpSocket &receiver(int offset) { return *_receivers.at(offset); }

private:
    uint16_t _base = 0;
    std::map<int, std::unique_ptr<QUdpSocket>> _receivers;
};

} // namespace kv::test
