#include "TcpSocket.h"

#include "ClientLog.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace kv {

TcpSocket::TcpSocket(std::string host, uint16_t port) : _port(port), _host(std::move(host)) {}

TcpSocket::~TcpSocket()
{
    close();
}

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

enum class Resolved
{
    Found,
    Failed,
    TimedOut,
    Woken,
};

// One lookup, shared by the waiting thread and the resolving thread; whichever
// finishes with it last frees it.
struct Lookup
{
    std::mutex lock;
    addrinfo *addresses = nullptr;
    int result = 0;
    bool done = false;
    bool abandoned = false;
    platform::Waker finished;

    ~Lookup()
    {
        if (addresses)
            freeaddrinfo(addresses);
    }
};

addrinfo hintsFor(int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC; // IPv6 and IPv4, each address tried in turn
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags;
    return hints;
}

Resolved resolve(const std::string &host, const std::string &port, Clock::time_point deadline,
                 const platform::Waker *waker, addrinfo *&addresses)
{
    const addrinfo numeric = hintsFor(AI_NUMERICHOST);
    if (getaddrinfo(host.c_str(), port.c_str(), &numeric, &addresses) == 0)
        return Resolved::Found;

    auto lookup = std::make_shared<Lookup>();
    if (!lookup->finished.isValid())
        return Resolved::Failed;
    std::thread([lookup, host, port] {
        const addrinfo hints = hintsFor(0);
        addrinfo *found = nullptr;
        const int result = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        std::lock_guard<std::mutex> locker(lookup->lock);
        lookup->addresses = found;
        lookup->result = result;
        lookup->done = true;
        if (!lookup->abandoned)
            lookup->finished.wake();
    }).detach();

    platform::WaitResult waited = platform::WaitResult::TimedOut;
    while (true) {
        {
            std::lock_guard<std::mutex> locker(lookup->lock);
            if (lookup->done) {
                if (lookup->result != 0)
                    return Resolved::Failed;
                addresses = std::exchange(lookup->addresses, nullptr);
                return Resolved::Found;
            }
            if (waited != platform::WaitResult::Ready && waited != platform::WaitResult::TimedOut) {
                lookup->abandoned = true;
                return waited == platform::WaitResult::Woken ? Resolved::Woken : Resolved::Failed;
            }
            if (remainingMs(deadline) == 0) {
                lookup->abandoned = true;
                return Resolved::TimedOut;
            }
        }
        waited = platform::waitReadable(lookup->finished.handle(), remainingMs(deadline), waker);
    }
}

} // namespace

bool TcpSocket::connect(int timeoutMs, const platform::Waker *waker)
{
    _errorText.clear();
    _interrupted = false;
    close();

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo *addresses = nullptr;
    switch (resolve(_host, std::to_string(_port), deadline, waker, addresses)) {
    case Resolved::Found:
        break;
    case Resolved::Woken:
        _interrupted = true;
        [[fallthrough]];
    case Resolved::Failed:
    case Resolved::TimedOut:
        _errorText = "Failed to resolve: " + _host;
        return false;
    }

    // A family the host lacks (IPv6, say) or a lack of descriptors fails only
    // this address; the reason is kept for when no socket could be made.
    std::string creationFailure;
    bool anyCreated = false;
    for (const addrinfo *address = addresses; address != nullptr; address = address->ai_next) {
        const platform::SocketHandle handle =
            platform::openSocket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (handle == platform::NO_SOCKET || !platform::setNonBlocking(handle)) {
            creationFailure = "Socket protocol error: " + platform::errorText(platform::lastError());
            if (handle != platform::NO_SOCKET)
                platform::closeSocket(handle);
            continue;
        }
        anyCreated = true;
        const platform::ConnectResult result = platform::connectWithin(
            handle, address->ai_addr, static_cast<socklen_t>(address->ai_addrlen),
            remainingMs(deadline), waker);
        if (result == platform::ConnectResult::Connected &&
            platform::setNonBlocking(handle, false)) {
            _handle = handle;
            break;
        }
        platform::closeSocket(handle);
        if (result == platform::ConnectResult::Woken) {
            _interrupted = true;
            break;
        }
        if (remainingMs(deadline) == 0)
            break;
    }
    freeaddrinfo(addresses);

    if (_handle == platform::NO_SOCKET) {
        _errorText = anyCreated || creationFailure.empty() ? "Failed to connect to server"
                                                            : creationFailure;
        return false;
    }
    return true;
}

void TcpSocket::setNonBlocking()
{
    platform::setNonBlocking(_handle);
}

int TcpSocket::read(uint32_t count, uint8_t *dest)
{
    _wouldBlock = false;
    if (count == 0) {
        // recv() of nothing returns 0, which must not pass for a closed peer.
        return 0;
    }
    const uint32_t request =
        static_cast<int32_t>(count) < 0 ? READ_CHUNK : std::min(count, READ_CHUNK);
    const int result = static_cast<int>(platform::recvOnce(_handle, dest, request));
    if (result < 0) {
        _wouldBlock = platform::lastErrorWouldBlock();
    } else if (result == 0) {
        close();
    }
    return result;
}

int TcpSocket::write(const uint8_t *data, uint32_t length)
{
    _wouldBlock = false;
    const int result = static_cast<int>(platform::sendOnce(_handle, data, length));
    if (result < 0) {
        _wouldBlock = platform::lastErrorWouldBlock();
    }
    return result;
}

void TcpSocket::close()
{
    if (_handle == platform::NO_SOCKET) {
        return;
    }
    qCDebug(lcClient) << "Closing socket:" << _handle;
    platform::closeSocket(_handle);
    _handle = platform::NO_SOCKET;
}

} // namespace kv
