#include "BaselineRelay.h"

#include "LoginCrypto.h"
#include "MessageType.h"
#include "RelayPort.h"

#include <QByteArray>
#include <QString>

namespace kv {

BaselineRelay::BaselineRelay(const Options &options)
    : _options(options), _socket(options.host, options.port)
{
}

BaselineRelay::~BaselineRelay()
{
    if (_udp != platform::NO_SOCKET)
        platform::closeSocket(_udp);
}

bool BaselineRelay::openUdp()
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(_options.basePort);
    if (inet_pton(AF_INET, _options.address.c_str(), &local.sin_addr) != 1) {
        _error = "not an IPv4 address: " + _options.address;
        return false;
    }
    _destination = local;
    _udp = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (_udp == platform::NO_SOCKET ||
        ::bind(_udp, reinterpret_cast<const sockaddr *>(&local), sizeof(local)) != 0) {
        _error = "cannot bind the UDP socket";
        return false;
    }
    return true;
}

bool BaselineRelay::run()
{
    if (!openUdp())
        return false;
    if (!_socket.connect()) {
        _error = _socket.errorText();
        return false;
    }
    MessageReceiver receiver(_socket);
    receiver.setHandler(code(MessageType::VERSION), this, &BaselineRelay::onVersion);
    receiver.setHandler(code(MessageType::CLUSTER_LIST), this, &BaselineRelay::onClusterList);
    receiver.setHandler(code(MessageType::GOODBYE), this, &BaselineRelay::onRefused);
    receiver.setHandler(code(MessageType::CLUSTER_NOT_FOUND), this, &BaselineRelay::onRefused);
    receiver.setHandler(code(MessageType::CLUSTER_NOT_YOURS), this, &BaselineRelay::onRefused);
    receiver.setHandler(code(MessageType::CLUSTER_FULL), this, &BaselineRelay::onRefused);
    receiver.setHandler(code(MessageType::TELEMETRY), this, &BaselineRelay::onTelemetry);
    for (;;) {
        // What the last read brought goes out before the next read may block.
        if (!receiver.hasBufferedPacket())
            sendBatch();
        if (_refused)
            return false;
        if (_options.count > 0 && _relayed >= _options.count)
            return true;
        const ReceiveResult result = receiver.receive();
        if (result == ReceiveResult::ConnectionLost || result == ReceiveResult::BadLength) {
            sendBatch();
            return !_refused;
        }
    }
}

void BaselineRelay::sendBatch()
{
    size_t next = 0;
    while (next < _datagrams.size()) {
        const long sent =
            platform::sendDatagrams(_udp, _datagrams.data() + next, _datagrams.size() - next);
        if (sent > 0)
            _relayed += uint64_t(sent);
        next += sent > 0 ? size_t(sent) : 1;
    }
    _datagrams.clear();
    _batch.clear();
}

void BaselineRelay::send(const Message &message)
{
    const PackedMessage packet = message.pack();
    if (_socket.write(packet.data.get(), packet.size) != int(packet.size)) {
        _error = "cannot write to the service";
        _refused = true;
    }
}

void BaselineRelay::onVersion(const Message &m)
{
    const BlobView challenge = m.getBlob("_");
    const std::optional<QByteArray> key = passwordKey(QString::fromStdString(_options.user),
                                                      QString::fromStdString(_options.password));
    if (!key || challenge.length != CHALLENGE_SIZE) {
        _error = "cannot answer the login challenge";
        _refused = true;
        return;
    }
    const QByteArray proof = passwordProof(
        *key, QByteArray(reinterpret_cast<const char *>(challenge.data), CHALLENGE_SIZE));
    Message authenticate(code(MessageType::AUTHENTICATE));
    authenticate.setString("1", _options.user);
    authenticate.setBlob("1", proof.constData(), uint32_t(proof.size()));
    send(authenticate);
}

void BaselineRelay::onClusterList(const Message &)
{
    Message join(code(MessageType::JOIN_CLUSTER));
    join.setU32("cluster", _options.team);
    send(join);
}

void BaselineRelay::onRefused(const Message &m)
{
    _error = std::string("refused by the service: ") + messageTypeName(m.type());
    _refused = true;
}

void BaselineRelay::onTelemetry(const Message &m)
{
    const std::optional<uint16_t> port = relayPortFor(m.getI32("radio"), _options.basePort);
    if (!port)
        return;
    // The datagrams point into the strings: reserve so that none moves.
    if (_batch.capacity() == 0) {
        _batch.reserve(BATCH_LIMIT);
        _datagrams.reserve(BATCH_LIMIT);
    }
    if (_batch.size() == BATCH_LIMIT)
        sendBatch();
    _batch.push_back(m.getString("data"));
    _destination.sin_port = htons(*port);
    _datagrams.push_back({_batch.back().data(), _batch.back().size(), _destination});
}

} // namespace kv
