#pragma once

#include "Message.h"
#include "MessageReceiver.h"
#include "Socket.h"
#include "TcpSocket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The ceiling a relay can reach, for comparison: one blocking thread that
// reads the service's stream in large reads, cuts the packets from its buffer
// with the client's framing and decoding, logs in with the client's crypto,
// joins one team and sends the TELEMETRY data of each read in sendmmsg
// batches, one datagram per packet. No Qt on the way of a packet, no queue,
// no pauses, no keepalives.
class BaselineRelay
{
public:
    struct Options
    {
        std::string host;
        uint16_t port = 0;
        std::string user; // lower case
        std::string password;
        uint32_t team = 0;
        std::string address;
        uint16_t basePort = 0;
        uint64_t count = 0; // datagrams after which run() returns; 0: no limit
    };

    explicit BaselineRelay(const Options &options);
    ~BaselineRelay();
    BaselineRelay(const BaselineRelay &) = delete;
    BaselineRelay &operator=(const BaselineRelay &) = delete;

    // Runs until the connection ends or count datagrams went out; false with errorText() when it
    // could not start or the service refused.
    bool run();
    const std::string &errorText() const { return _error; }
    uint64_t relayed() const { return _relayed; }

private:
    // The most datagrams collected before they are sent.
    static constexpr size_t BATCH_LIMIT = 1024;

    bool openUdp();
    void sendBatch();
    void send(const Message &message);
    void onVersion(const Message &m);
    void onClusterList(const Message &m);
    void onRefused(const Message &m);
    void onTelemetry(const Message &m);

    Options _options;
    TcpSocket _socket;
    platform::SocketHandle _udp = platform::NO_SOCKET;
    sockaddr_in _destination{};
    std::vector<std::string> _batch;
    std::vector<platform::Datagram> _datagrams;
    std::string _error;
    bool _refused = false;
    uint64_t _relayed = 0;
};

} // namespace kv
