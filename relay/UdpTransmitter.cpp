/*
 * Owns a UDP socket bound to one local address and sends each telemetry packet from it to the
 * packet's own port at the same address. send() binds again if the socket is down, turns the
 * packets into datagrams and sends them in runs, stepping over one that fails. When the address is
 * gone it closes the socket, and later calls retry the bind no more than once per interval.
 * failed() and worked() keep the failure count and current error, and hold back repeated log
 * lines.
 */
#include "UdpTransmitter.h"

#include "RelayLog.h"

#ifndef _WIN32
#include <cerrno>
#endif

namespace kv {

namespace {

// Whether a send failed because the bound address is no longer the host's.
bool addressGone(int error)
{
#ifdef _WIN32
    return error == WSAEADDRNOTAVAIL || error == WSAENETDOWN;
#else
    return error == EADDRNOTAVAIL || error == EINVAL || error == ENETDOWN;
#endif
}

} // namespace

UdpTransmitter::UdpTransmitter(const QString &address, uint16_t basePort)
    : _basePort(basePort), _log(QLatin1String(LOG_FILE))
{
    _local.sin_family = AF_INET;
    _local.sin_port = htons(basePort);
    // inet_pton() accepts only a numeric IPv4 address here. Anything else, such as a host name,
    // leaves the flag false, and no bind is ever tried.
    _addressParsed = inet_pton(AF_INET, address.toLatin1().constData(), &_local.sin_addr) == 1;
}

UdpTransmitter::~UdpTransmitter()
{
    close();
}

bool UdpTransmitter::bind()
{
    if (!_log.isOpen()) {
        _log.open();
        _log.write(QStringLiteral("Starting logging"));
    }
    const Bound bound = _addressParsed ? bindNow() : Bound::NoAddress;
    if (bound == Bound::Yes)
        return true;
    _log.write(bound == Bound::NoSocket ? QStringLiteral("Failed to create udp socket")
                                        : QStringLiteral("Failed to bind to udp socket"));
    qCDebug(lcRelay) << "Failed to bind to UDP socket." << _bindError.load();
    return false;
}

UdpTransmitter::Bound UdpTransmitter::bindNow()
{
    // Started before the attempt, so a failed one also holds off the next by the full interval.
    _nextBind.setRemainingTime(REBIND_INTERVAL_MS);
    _socket = platform::openSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (_socket == platform::NO_SOCKET) {
        _bindError = platform::lastError();
        return Bound::NoSocket;
    }
    if (::bind(_socket, reinterpret_cast<const sockaddr *>(&_local), sizeof(_local)) != 0) {
        // Read before close(), whose own system calls may change the last error.
        _bindError = platform::lastError();
        close();
        return Bound::NoAddress;
    }
    _bindError = 0;
    return Bound::Yes;
}

void UdpTransmitter::close()
{
    if (_socket == platform::NO_SOCKET)
        return;
    platform::shutdownBoth(_socket);
    platform::closeSocket(_socket);
    _socket = platform::NO_SOCKET;
}

size_t UdpTransmitter::send(const TelemetryBatch &packets, size_t from, platform::SendMode mode)
{
    if (!isBound()) {
        // The order matters: bindNow() runs only for a parsed address and after the interval has
        // passed. Packets refused here count as failed and are reported as dealt with, so the
        // caller does not queue them.
        if (!_addressParsed || !_nextBind.hasExpired() || bindNow() != Bound::Yes) {
            failAll(packets, from, _bindError.load());
            return packets.size();
        }
        _log.write(QStringLiteral("Bound to udp socket again"));
    }
    fillDatagrams(packets, from);
    // Counts within _datagrams, whose entry 0 is packets[from]: with from 6 and next 2, the packet
    // is packets[8].
    size_t next = 0;
    while (next < _datagrams.size()) {
        const size_t sentUpTo = sendDatagramsFrom(next, mode);
        // After some progress the reason for stopping is not looked at; the loop tries again from
        // there and takes the error from a call that sent nothing.
        if (sentUpTo > next) {
            next = sentUpTo;
            worked();
            continue;
        }
        // A full socket is no failure: the caller gets the index in packets to go on from.
        if (mode == platform::SendMode::NoWait && platform::lastErrorWouldBlock())
            return from + next;
        const int error = platform::lastError();
        failed(packets[from + next], error);
        ++next;
        // The remaining packets would fail in the same way, so they are failed at once. A later
        // send() binds again when _nextBind has expired.
        if (addressGone(error)) {
            close();
            _bindError = error;
            failAll(packets, from + next, error);
            break;
        }
    }
    return packets.size();
}

void UdpTransmitter::fillDatagrams(const TelemetryBatch &packets, size_t from)
{
    sockaddr_in destination = _local;
    _datagrams.clear();
    for (size_t i = from; i < packets.size(); ++i) {
        const TelemetryPacket &packet = packets[i];
        // Relies on packets already filtered with relayPortFor(): the cast would wrap a larger
        // sum, 13000 + 60000 becoming 7464.
        destination.sin_port = htons(static_cast<uint16_t>(_basePort + packet.serial));
        // Refers to the packet's bytes by pointer, so the batch must stay unchanged until the send
        // is over.
        _datagrams.push_back({packet.data.data(), packet.data.size(), destination});
    }
}

size_t UdpTransmitter::sendDatagramsFrom(size_t from, platform::SendMode mode)
{
    size_t next = from;
    while (next < _datagrams.size()) {
        // One call may take fewer datagrams than offered: if 4 of 10 go out, the next call starts
        // at the fifth.
        const long sent = platform::sendDatagrams(_socket, _datagrams.data() + next,
                                                  _datagrams.size() - next, mode);
        if (sent <= 0)
            break;
        for (long i = 0; i < sent; ++i)
            qCDebug(lcRelay) << "Sent";
        next += size_t(sent);
    }
    return next;
}

void UdpTransmitter::failAll(const TelemetryBatch &packets, size_t from, int error)
{
    for (size_t i = from; i < packets.size(); ++i)
        failed(packets[i], error);
}

void UdpTransmitter::failed(const TelemetryPacket &packet, int error)
{
    _failedPackets.fetch_add(1, std::memory_order_relaxed);
    // Zero means working in this field, so a failure without a code is stored as -1.
    _failingError.store(error == 0 ? -1 : error, std::memory_order_relaxed);
    // Serial in the upper 32 bits, error in the lower, so a radio gets a new line for each
    // different error. The uint32_t casts keep a negative value from spreading into the other
    // half.
    const quint64 key = quint64(uint32_t(packet.serial)) << 32 | uint32_t(error);
    if (_reportedFailures.contains(key) || _reportedFailures.size() >= REPORTED_FAILURES_CAP)
        return;
    _reportedFailures.insert(key);
    const uint16_t serial = static_cast<uint16_t>(packet.serial);
    _log.write(QStringLiteral("Failed to transmit telemetry packet for radio %1 -> %2")
                   .arg(serial)
                   .arg(error));
    qCDebug(lcRelay) << "Failed to send data via UDP." << error;
}

void UdpTransmitter::worked()
{
    // Called after every successful run, so the usual case ends here.
    if (_failingError.load(std::memory_order_relaxed) == 0)
        return;
    _failingError.store(0, std::memory_order_relaxed);
    // Forgotten on recovery, so the same failure is logged again if it returns; the packet count
    // runs on.
    _reportedFailures.clear();
    _log.write(QStringLiteral("Transmitting again, %1 telemetry packets not sent so far")
                   .arg(_failedPackets.load(std::memory_order_relaxed)));
}

} // namespace kv
