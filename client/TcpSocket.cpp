/*
 * Opens a TCP connection within one deadline, then reads and writes on it. connect() gets an
 * address list from resolve(), which leaves a blocking name lookup to a detached thread, and gives
 * the list to StaggeredConnect, which runs overlapping non-blocking attempts and yields one
 * winning handle. The attempts keep pointers into the list, so it is freed only after they are
 * gone. The winner comes back in blocking mode; a caller that wants non-blocking reads calls
 * setNonBlocking() after connect().
 */
#include "TcpSocket.h"

#include "ClientLog.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kv {

TcpSocket::TcpSocket(std::string host, uint16_t port) : _port(port), _host(std::move(host)) {}

TcpSocket::~TcpSocket()
{
    close();
}

namespace {

using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds and stops at 0, so the last fraction of a millisecond before the
// deadline already counts as passed.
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
    // Guards the four fields below; the waker is used beside them.
    std::mutex lock;
    addrinfo *addresses = nullptr;
    int result = 0;
    bool done = false;
    // Set by the waiting thread when it gives up; the resolving thread then skips the wake-up, and
    // its answer is freed with this object.
    bool abandoned = false;
    platform::Waker finished;

    // After a successful hand-over the pointer is null, as resolve() has taken the list; a list
    // still here belongs to a lookup whose waiter gave up.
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
    // A numeric address is parsed without asking a name server, so this call may run on the
    // waiting thread. A host name fails here at once and goes on to the thread below.
    const addrinfo numeric = hintsFor(AI_NUMERICHOST);
    if (getaddrinfo(host.c_str(), port.c_str(), &numeric, &addresses) == 0)
        return Resolved::Found;

    auto lookup = std::make_shared<Lookup>();
    if (!lookup->finished.isValid())
        return Resolved::Failed;
    // getaddrinfo() cannot be cancelled, so the thread is detached. It has its own copies of host
    // and port and a share in lookup, and so may outlive this call and even the TcpSocket.
    std::thread([lookup, host, port] {
        const addrinfo hints = hintsFor(0);
        addrinfo *found = nullptr;
        const int result = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        // Locked only after the blocking lookup; taken earlier, it would hold up the waiting
        // thread for as long as the resolver takes.
        std::lock_guard<std::mutex> locker(lookup->lock);
        lookup->addresses = found;
        lookup->result = result;
        lookup->done = true;
        if (!lookup->abandoned)
            lookup->finished.wake();
    }).detach();

    // This starting value lets the first pass reach the deadline check without having waited.
    platform::WaitResult waited = platform::WaitResult::TimedOut;
    while (true) {
        {
            std::lock_guard<std::mutex> locker(lookup->lock);
            // The answer is checked before the wait's result and the deadline, so a lookup that
            // has just finished wins over a wake-up or timeout seen in the same pass.
            if (lookup->done) {
                if (lookup->result != 0)
                    return Resolved::Failed;
                // Ownership passes to the caller, who must call freeaddrinfo(); the null left
                // behind keeps ~Lookup() from freeing the list again.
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
        // Waits without the lock, which the resolving thread needs to store its answer. Ready and
        // TimedOut both just lead back to the checks above.
        waited = platform::waitReadable(lookup->finished.handle(), remainingMs(deadline), waker);
    }
}

} // namespace

namespace {

// How long one attempt runs alone before the next address is tried beside it.
constexpr int ATTEMPT_STAGGER_MS = 250;

// The resolver's answers in the order to try them: the families take turns,
// the resolver's first family first, each family in the resolver's order.
std::vector<const addrinfo *> attemptOrder(const addrinfo *addresses)
{
    // Example: answers v6a, v6b, v6c, v4a split into three and one, and come out as v6a, v4a, v6b,
    // v6c. A null list gives an empty order.
    std::vector<const addrinfo *> first;
    std::vector<const addrinfo *> other;
    for (const addrinfo *address = addresses; address != nullptr; address = address->ai_next)
        (address->ai_family == addresses->ai_family ? first : other).push_back(address);
    std::vector<const addrinfo *> order;
    for (size_t i = 0; i < first.size() || i < other.size(); ++i) {
        if (i < first.size())
            order.push_back(first[i]);
        if (i < other.size())
            order.push_back(other[i]);
    }
    return order;
}

std::string numericAddress(const addrinfo &address)
{
    char text[NI_MAXHOST] = {};
    if (getnameinfo(address.ai_addr, static_cast<socklen_t>(address.ai_addrlen), text, sizeof text,
                    nullptr, 0, NI_NUMERICHOST) != 0)
        return "?";
    return address.ai_family == AF_INET6 ? "[" + std::string(text) + "]" : std::string(text);
}

// The connect attempts of one TcpSocket::connect(): each address in turn, the
// next one ATTEMPT_STAGGER_MS after the one before while the earlier ones
// still try, or at once when they have all failed. The first to connect wins;
// each failure is kept with its address.
class StaggeredConnect
{
public:
    StaggeredConnect(const addrinfo *addresses, uint16_t port)
        : _order(attemptOrder(addresses)), _port(std::to_string(port))
    {
    }
    ~StaggeredConnect()
    {
        // Closes the attempts still under way. The winner is never left in _running, so it
        // outlives this object and belongs to the caller.
        for (const Attempt &attempt : _running)
            platform::closeSocket(attempt.handle);
    }
    StaggeredConnect(const StaggeredConnect &) = delete;
    StaggeredConnect &operator=(const StaggeredConnect &) = delete;

    // The connected socket, in blocking mode, or NO_SOCKET once every address
    // failed, the deadline passed or the waker was woken.
    platform::SocketHandle run(Clock::time_point deadline, const platform::Waker *waker)
    {
        Clock::time_point nextStart = Clock::now();
        while (true) {
            // With A started at 0 ms and still silent, B starts at 250 ms; if A is refused at 40
            // ms, _running is empty and B starts right then.
            if (_next < _order.size() && (Clock::now() >= nextStart || _running.empty())) {
                if (start(*_order[_next++]))
                    return _winner;
                // Set after an immediate failure too: if earlier attempts still run, the next
                // address waits out the interval; if none do, the empty _running overrides it.
                nextStart = Clock::now() + std::chrono::milliseconds(ATTEMPT_STAGGER_MS);
                continue;
            }
            // Addresses left to start were dealt with above, so here the list is used up as well.
            if (_running.empty())
                return platform::NO_SOCKET;
            int waitMs = remainingMs(deadline);
            if (waitMs == 0) {
                _timedOut = true;
                return platform::NO_SOCKET;
            }
            // With 9000 ms to the deadline and 100 ms to nextStart, waitMs becomes 100; a timeout
            // of the wait then means that the next address is due, not that the run is over.
            if (_next < _order.size())
                waitMs = std::min(waitMs, remainingMs(nextStart));
            // After a wake-up or a failed wait _winner is still NO_SOCKET, so this one return
            // serves all three endings.
            if (!waitForAnswers(waitMs, waker))
                return _winner;
        }
    }

    bool interrupted() const { return _interrupted; }
    // Whether any socket could be made; when none, creationFailure() says why.
    bool anyCreated() const { return _anyCreated; }
    const std::string &creationFailure() const { return _creationFailure; }

    // An address still silent at the deadline, else the last failure.
    ConnectionCause cause() const { return _timedOut ? ConnectionCause::TimedOut : _lastCause; }

    // Each address tried with its fate, in the order tried.
    std::string failures() const
    {
        std::string text;
        for (const std::string &failure : _failures)
            text += (text.empty() ? "" : "; ") + failure;
        for (const Attempt &attempt : _running)
            text += (text.empty() ? "" : "; ") + name(*attempt.address) + " no answer";
        return text;
    }

private:
    struct Attempt
    {
        platform::SocketHandle handle;
        // Points into the resolver's list, which must outlive this object.
        const addrinfo *address;
    };

    std::string name(const addrinfo &address) const
    {
        return numericAddress(address) + ":" + _port;
    }

    // Starts the attempt at address; true when it connected at once.
    bool start(const addrinfo &address)
    {
        // A family the host lacks (IPv6, say) or a lack of descriptors fails
        // only this address.
        const platform::SocketHandle handle =
            platform::openSocket(address.ai_family, address.ai_socktype, address.ai_protocol);
        if (handle == platform::NO_SOCKET || !platform::setNonBlocking(handle)) {
            // The error is turned into text before closeSocket(), which could replace it.
            _creationFailure =
                "Socket protocol error: " + platform::errorText(platform::lastError());
            _failures.push_back(name(address) + " " + _creationFailure);
            if (handle != platform::NO_SOCKET)
                platform::closeSocket(handle);
            return false;
        }
        _anyCreated = true;
        switch (platform::startConnect(handle, address.ai_addr,
                                       static_cast<socklen_t>(address.ai_addrlen))) {
        case platform::ConnectStart::Connected:
            return win(handle);
        case platform::ConnectStart::InProgress:
            _running.push_back({handle, &address});
            return false;
        case platform::ConnectStart::Failed:
            fail(handle, address);
            return false;
        }
        return false;
    }

    // Waits for a handshake to end; false when the run is over (a winner,
    // a wake-up or a failed wait).
    bool waitForAnswers(int waitMs, const platform::Waker *waker)
    {
        std::vector<platform::SocketHandle> handles;
        for (const Attempt &attempt : _running)
            handles.push_back(attempt.handle);
        std::vector<bool> writable;
        // writable is read by the index of handles, which has the order of _running, so _running
        // must not change before the loop below is done.
        switch (platform::waitAnyWritable(handles, waitMs, waker, writable)) {
        case platform::WaitResult::TimedOut:
            return true;
        case platform::WaitResult::Woken:
            _interrupted = true;
            return false;
        case platform::WaitResult::Failed:
            _lastCause = ConnectionCause::SocketFailed;
            return false;
        case platform::WaitResult::Ready:
            break;
        }
        std::vector<Attempt> stillRunning;
        for (size_t i = 0; i < _running.size(); ++i) {
            const Attempt attempt = _running[i];
            // Writable means that the handshake has ended, well or badly. Several may end in one
            // wait: if A failed and B and C connected, A is recorded, B wins and C is closed.
            if (!writable[i])
                stillRunning.push_back(attempt);
            else if (platform::connectSucceeded(attempt.handle) && _winner == platform::NO_SOCKET)
                win(attempt.handle);
            else if (_winner == platform::NO_SOCKET)
                fail(attempt.handle, *attempt.address);
            else
                platform::closeSocket(attempt.handle);
        }
        _running = std::move(stillRunning);
        return _winner == platform::NO_SOCKET;
    }

    bool win(platform::SocketHandle handle)
    {
        // Attempts run in non-blocking mode while callers expect a blocking socket, so a handle
        // that cannot be switched back is closed and not handed out.
        if (!platform::setNonBlocking(handle, false)) {
            platform::closeSocket(handle);
            return false;
        }
        _winner = handle;
        return true;
    }

    void fail(platform::SocketHandle handle, const addrinfo &address)
    {
        // Both looks at the last error come before name() and closeSocket(), whose system calls
        // may overwrite it.
        const int error = platform::lastError();
        _lastCause =
            platform::lastErrorRefused() ? ConnectionCause::Refused : ConnectionCause::Unreachable;
        _failures.push_back(name(address) + " " + platform::errorText(error));
        platform::closeSocket(handle);
    }

    const std::vector<const addrinfo *> _order;
    const std::string _port;
    size_t _next = 0;
    std::vector<Attempt> _running;
    std::vector<std::string> _failures;
    platform::SocketHandle _winner = platform::NO_SOCKET;
    ConnectionCause _lastCause = ConnectionCause::SocketFailed;
    std::string _creationFailure;
    bool _anyCreated = false;
    bool _timedOut = false;
    bool _interrupted = false;
};

} // namespace

bool TcpSocket::connect(int timeoutMs, const platform::Waker *waker)
{
    _errorText.clear();
    _interrupted = false;
    // Gives up the handle of an earlier call, which would leak when _handle is set below.
    close();

    // One budget for both stages: of 10000 ms, a lookup that takes 3000 ms leaves 7000 ms for the
    // attempts.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo *addresses = nullptr;
    switch (resolve(_host, std::to_string(_port), deadline, waker, addresses)) {
    case Resolved::Found:
        break;
    case Resolved::Woken:
        // Text and cause are those of a failed lookup; only interrupted() tells the two apart.
        _interrupted = true;
        [[fallthrough]];
    case Resolved::Failed:
        _errorText = "Failed to resolve: " + _host;
        _cause = ConnectionCause::NameNotFound;
        return false;
    case Resolved::TimedOut:
        _errorText = "Failed to resolve: " + _host;
        _cause = ConnectionCause::TimedOut;
        return false;
    }

    {
        // The inner scope destroys the attempts, and closes the losing sockets, before the address
        // list is freed.
        StaggeredConnect attempts(addresses, _port);
        _handle = attempts.run(deadline, waker);
        _interrupted = attempts.interrupted();
        if (_handle == platform::NO_SOCKET) {
            _errorText = attempts.anyCreated()
                             ? "Failed to connect to server (" + attempts.failures() + ")"
                             : attempts.creationFailure();
            _cause = attempts.anyCreated() ? attempts.cause() : ConnectionCause::SocketFailed;
        }
    }
    freeaddrinfo(addresses);
    return _handle != platform::NO_SOCKET;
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
    // A count of 100 asks for 100 bytes, 100000 for 65536, and one with the top bit set also for
    // 65536, so the result fits an int.
    const uint32_t request =
        static_cast<int32_t>(count) < 0 ? READ_CHUNK : std::min(count, READ_CHUNK);
    const int result = static_cast<int>(platform::recvOnce(_handle, dest, request));
    if (result < 0) {
        _wouldBlock = platform::lastErrorWouldBlock();
    } else if (result == 0) {
        // With a count of 0 ruled out above, 0 means that the peer has closed its side. A negative
        // result leaves the handle open, and wouldBlock() tells a retry from an error.
        close();
    }
    return result;
}

int TcpSocket::write(const uint8_t *data, uint32_t length)
{
    _wouldBlock = false;
    // May send fewer bytes than length; the caller must keep the rest and offer it again.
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
    // Makes a second close(), such as the destructor's, do nothing; otherwise it could close a
    // handle number the system has since given to something else.
    _handle = platform::NO_SOCKET;
}

} // namespace kv
