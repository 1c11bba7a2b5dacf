// The socket layer on loopback, without Qt, so the same program runs natively
// and, cross-compiled, under Windows sockets.

#include "Loopback.h"
#include "Socket.h"
#include "SocketWaiter.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#ifdef _WIN32
// Winsock reports its own WSA codes, which differ from the errno constants of the same name, so
// the checks on platform::lastError() compare with these.
#define KV_ECONNREFUSED WSAECONNREFUSED
#define KV_EADDRINUSE WSAEADDRINUSE
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#define KV_ECONNREFUSED ECONNREFUSED
#define KV_EADDRINUSE EADDRINUSE
#endif

using namespace kv;
using platform::NO_SOCKET;
using platform::SocketHandle;
using platform::WaitResult;

namespace {

// Failed checks of the whole run, which main turns into the exit status. A forked child counts in
// its own copy, so descriptorsAreReserved passes the child's result through its exit code instead.
int failures = 0;

// Evaluates the condition once, so calls with side effects can stand inside it. A failure is
// printed and counted but does not leave the function, so a test whose later steps need the result
// must return by itself. A passing check makes no call of its own, which leaves the last error of
// the tested call for the next check to read.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "FAIL %s:%d: %s (last error %d)\n", __FILE__, __LINE__,           \
                         #condition, platform::lastError());                                       \
            ++failures;                                                                            \
        }                                                                                          \
    } while (false)

// Limit for waits that an event should end much sooner. Checks that expect TimedOut pass 0
// instead, so they cost no time.
constexpr int WAIT_MS = 5000;

// A loopback connection: the listener, the client's end and the server's.
struct Connection
{
    // The handles are plain values without a destructor: the test that opened the connection
    // closes them.
    SocketHandle listener = NO_SOCKET;
    SocketHandle client = NO_SOCKET;
    SocketHandle server = NO_SOCKET;

    // Leaves the listener out, because only the two connected ends carry data.
    bool open() const { return client != NO_SOCKET && server != NO_SOCKET; }
};

Connection openConnection()
{
    Connection connection;
    connection.listener = test::listenLoopback();
    CHECK(connection.listener != NO_SOCKET);
    // This blocking connect returns once the system has queued the connection on the listener. The
    // accept below then takes it from the queue, so no second thread is needed.
    connection.client = test::connectLoopback(test::localPort(connection.listener));
    CHECK(connection.client != NO_SOCKET);
    connection.server = accept(connection.listener, nullptr, nullptr);
    CHECK(connection.server != NO_SOCKET);
    return connection;
}

void refusedConnectGivesItsError()
{
    // Bound but not listening: a connection to it is refused.
    const SocketHandle bound = test::bindLoopback(SOCK_STREAM);
    CHECK(bound != NO_SOCKET);
    const sockaddr_in address = test::loopbackAddress(test::localPort(bound));

    // The bound socket stays open until after the connect, which keeps another program from taking
    // the port and accepting the connection.
    const SocketHandle client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    CHECK(client != NO_SOCKET);
    CHECK(connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0);
    // Still the error of the connect above, as no other socket call comes between them.
    CHECK(platform::lastError() == KV_ECONNREFUSED);
    CHECK(!platform::lastErrorWouldBlock());
    CHECK(platform::closeSocket(client) == 0);
    CHECK(platform::closeSocket(bound) == 0);
}

void streamWaitsReadsAndCloses()
{
    const Connection connection = openConnection();
    if (!connection.open()) {
        return;
    }
    const SocketHandle client = connection.client;
    const SocketHandle server = connection.server;

    CHECK(platform::setNonBlocking(client));
    char buffer[16] = {};
    // With nothing sent yet, a non-blocking read must fail with a would-block error. A result of 0
    // would mean end of stream, as at the end of this test.
    CHECK(platform::recvOnce(client, buffer, sizeof buffer) < 0);
    CHECK(platform::lastErrorWouldBlock());
    CHECK(platform::waitReadable(client, 0) == WaitResult::TimedOut);
    // Nothing has been sent from this end, so its send buffer has room and the wait ends at once.
    CHECK(platform::waitWritable(client, WAIT_MS) == WaitResult::Ready);

    CHECK(platform::sendOnce(server, "abc", 3) == 3);
    CHECK(platform::waitReadable(client, WAIT_MS) == WaitResult::Ready);
    CHECK(platform::recvOnce(client, buffer, sizeof buffer) == 3);
    CHECK(std::memcmp(buffer, "abc", 3) == 0);

    // The peer's close makes the socket readable with an end of stream.
    CHECK(platform::shutdownBoth(server) == 0);
    CHECK(platform::closeSocket(server) == 0);
    CHECK(platform::waitReadable(client, WAIT_MS) == WaitResult::Ready);
    CHECK(platform::recvOnce(client, buffer, sizeof buffer) == 0);

    CHECK(platform::closeSocket(client) == 0);
    CHECK(platform::closeSocket(connection.listener) == 0);
}

void datagramsBindAndSend()
{
    const SocketHandle receiver = test::bindLoopback(SOCK_DGRAM);
    const SocketHandle sender = test::bindLoopback(SOCK_DGRAM);
    CHECK(receiver != NO_SOCKET);
    CHECK(sender != NO_SOCKET);
    const sockaddr_in to = test::loopbackAddress(test::localPort(receiver));

    // A second socket cannot take a port that is already bound.
    const SocketHandle rival = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    CHECK(rival != NO_SOCKET);
    // Neither socket sets an option to share addresses, so the second bind to the same address and
    // port must fail.
    CHECK(bind(rival, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0);
    CHECK(platform::lastError() == KV_EADDRINUSE);
    CHECK(platform::closeSocket(rival) == 0);

    CHECK(platform::sendDatagram(sender, "hello", 5, to) == 5);
    // An empty datagram is a message of its own. It has to arrive as a separate receive of length
    // 0 after "hello".
    CHECK(platform::sendDatagram(sender, "", 0, to) == 0);

    char buffer[16] = {};
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    CHECK(platform::waitReadable(receiver, WAIT_MS) == WaitResult::Ready);
    CHECK(recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from),
                   &fromLength) == 5);
    CHECK(std::memcmp(buffer, "hello", 5) == 0);
    // The sender was bound before sending, so its port is known and must show up as the source.
    // sin_port is in network byte order, while localPort has already converted its result.
    CHECK(ntohs(from.sin_port) == test::localPort(sender));
    // This wait is what shows that the empty datagram arrived: the receiver is a blocking socket,
    // and a read without a queued datagram would hang.
    CHECK(platform::waitReadable(receiver, WAIT_MS) == WaitResult::Ready);
    CHECK(platform::recvOnce(receiver, buffer, sizeof buffer) == 0);

    CHECK(platform::closeSocket(sender) == 0);
    CHECK(platform::closeSocket(receiver) == 0);
}

// A batch is sent in order up to the first datagram that fails. The result is the number sent
// before it, or -1 when the very first one fails, and only then is the last error checked here.
void datagramBatchesStopAtAFailure()
{
    const SocketHandle receiver = test::bindLoopback(SOCK_DGRAM);
    const SocketHandle sender = test::bindLoopback(SOCK_DGRAM);
    CHECK(receiver != NO_SOCKET);
    CHECK(sender != NO_SOCKET);
    const sockaddr_in to = test::loopbackAddress(test::localPort(receiver));

    // Static storage keeps the 70000 bytes off the stack.
    static char tooLarge[70000] = {}; // larger than any UDP datagram
    const platform::Datagram batch[] = {
        {"first", 5, to}, {"second", 6, to}, {tooLarge, sizeof tooLarge, to}, {"third", 5, to}};
    // "first" and "second" go out, the oversized third entry fails, and the result is 2.
    CHECK(platform::sendDatagrams(sender, batch, 4) == 2);
    // Starting at the oversized entry, nothing can be sent before the failure, so the result is -1
    // rather than 0.
    CHECK(platform::sendDatagrams(sender, batch + 2, 2) == -1);
    // Kept in a variable so that the text is asked for with the same code that was checked.
    const int code = platform::lastError();
    CHECK(code != 0);
    CHECK(!platform::errorText(code).empty());
    CHECK(platform::sendDatagrams(sender, batch + 3, 1) == 1);
    // An empty batch gives 0, which keeps it apart from the -1 of a failure.
    CHECK(platform::sendDatagrams(sender, batch, 0) == 0);

    // Each turn reads one datagram, with lengths 5, 6 and 5. Had anything of the oversized entry
    // been delivered, it would turn up in place of "third" and fail the comparison.
    for (const char *expected : {"first", "second", "third"}) {
        char buffer[16] = {};
        CHECK(platform::waitReadable(receiver, WAIT_MS) == WaitResult::Ready);
        const long length = platform::recvOnce(receiver, buffer, sizeof buffer);
        CHECK(length == long(std::strlen(expected)));
        CHECK(std::memcmp(buffer, expected, std::strlen(expected)) == 0);
    }
    CHECK(platform::closeSocket(sender) == 0);
    CHECK(platform::closeSocket(receiver) == 0);
}

bool inherited(SocketHandle socket)
{
#ifdef _WIN32
    DWORD flags = 0;
    // A handle that cannot be queried counts as inherited, so the check fails instead of passing
    // unnoticed.
    return !GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags) ||
           (flags & HANDLE_FLAG_INHERIT) != 0;
#else
    // The close-on-exec flag takes effect when a new program is started. A child that has only
    // been forked still holds the descriptor.
    return (fcntl(socket, F_GETFD) & FD_CLOEXEC) == 0;
#endif
}

void newSocketsAreNotInherited()
{
    // Uses platform::openSocket and not the loopback helpers, since those call socket() directly
    // and would say nothing about the flag.
    for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
        const SocketHandle handle = platform::openSocket(AF_INET, type, 0);
        CHECK(handle != NO_SOCKET);
        CHECK(!inherited(handle));
        CHECK(platform::closeSocket(handle) == 0);
    }
}

// A soft limit below what the programs need is raised when the hard limit
// allows; a hard limit below it is reported, never run into.
void descriptorsAreReserved()
{
#ifdef _WIN32
    CHECK(platform::reserveDescriptors().empty());
#else
    // Kept so that the limits can be put back for the tests that follow.
    rlimit previous{};
    CHECK(getrlimit(RLIMIT_NOFILE, &previous) == 0);
    const rlim_t wanted = rlim_t(platform::MIN_DESCRIPTORS);
    // Returns before any limit is changed, and skips the child process below as well.
    if (previous.rlim_max < wanted + 1)
        return; // cannot be made here
    rlimit low = previous;
    // Only the soft limit drops, so the process may raise it again. Descriptors already open with
    // higher numbers stay usable; the limit applies to new ones.
    low.rlim_cur = 9;
    CHECK(setrlimit(RLIMIT_NOFILE, &low) == 0);
    CHECK(platform::reserveDescriptors().empty());
    rlimit now{};
    // The soft limit must end at exactly the wanted number, not at the hard limit.
    CHECK(getrlimit(RLIMIT_NOFILE, &now) == 0 && now.rlim_cur == wanted);
    CHECK(setrlimit(RLIMIT_NOFILE, &previous) == 0);

    // A hard limit cannot be raised again: in a child of its own.
    std::fflush(nullptr);
    // Buffered output was flushed just before, since the child gets a copy of the buffers and
    // could write it a second time. For the same reason the child leaves through _exit, which
    // flushes nothing and runs no exit handlers.
    const pid_t child = fork();
    if (child == 0) {
        // Soft and hard limit are both 12, below the 64 needed, so reserveDescriptors has to
        // return its reason. If setrlimit fails, the reason stays empty, the comparison fails and
        // the child exits with 1.
        const rlimit tight{12, 12};
        const std::string reason =
            setrlimit(RLIMIT_NOFILE, &tight) == 0 ? platform::reserveDescriptors() : std::string();
        _exit(reason == "too few file descriptors: 12 allowed, at least 64 needed "
                        "(ulimit -n, LimitNOFILE=)"
                  ? 0
                  : 1);
    }
    int status = 1;
    // The test for child > 0 comes first because waitpid with -1, the result of a failed fork,
    // would wait for any child.
    CHECK(child > 0 && waitpid(child, &status, 0) == child);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

void wakerEndsAWait()
{
    const platform::Waker waker;
    CHECK(waker.isValid());
    CHECK(!inherited(waker.handle()));
    const SocketHandle listener = test::listenLoopback();
    CHECK(listener != NO_SOCKET);
    // Shows that a new waker is not signalled, so the Woken results below come from wake().
    CHECK(platform::waitReadable(listener, 0, &waker) == WaitResult::TimedOut);
    waker.wake();
    // Wake-ups do not add up: the single clear() below undoes both calls.
    waker.wake();
    CHECK(platform::waitReadable(listener, WAIT_MS, &waker) == WaitResult::Woken);
    // A wait does not use up the wake-up. If the wait before had done so, this one would never
    // return, as nothing connects to the listener.
    CHECK(platform::waitReadable(listener, platform::NO_TIMEOUT, &waker) == WaitResult::Woken);
    CHECK(platform::waitWritable(listener, WAIT_MS, &waker) == WaitResult::Woken);
    waker.clear();
    CHECK(platform::waitReadable(listener, 0, &waker) == WaitResult::TimedOut);
    CHECK(platform::closeSocket(listener) == 0);
}

void waiterWaitsOnSocketAndWaker()
{
    // Declared before the waiter that is given its address, so it is destroyed after it.
    const platform::Waker waker;
    CHECK(waker.isValid());
    const Connection connection = openConnection();
    if (!connection.open()) {
        return;
    }
    CHECK(platform::setNonBlocking(connection.client));
    {
        platform::SocketWaiter waiter(connection.client, &waker);
        platform::Readiness ready;
        // The client could be written to already, yet the wait times out: with false as first
        // argument, writability is not waited for.
        CHECK(waiter.wait(false, 0, ready) == WaitResult::TimedOut);
        // With true the same idle connection is ready at once, and only for writing.
        CHECK(waiter.wait(true, WAIT_MS, ready) == WaitResult::Ready);
        CHECK(ready.writable && !ready.readable);

        // A wake-up ends even a wait without a time-out, until it is cleared.
        waker.wake();
        CHECK(waiter.wait(false, platform::NO_TIMEOUT, ready) == WaitResult::Woken);
        CHECK(waiter.wait(false, WAIT_MS, ready) == WaitResult::Woken);
        waker.clear();
        CHECK(waiter.wait(false, 0, ready) == WaitResult::TimedOut);

        CHECK(platform::sendOnce(connection.server, "abc", 3) == 3);
        CHECK(waiter.wait(false, platform::NO_TIMEOUT, ready) == WaitResult::Ready);
        CHECK(ready.readable && !ready.writable);
        // Bytes not yet read keep the socket readable.
        CHECK(waiter.wait(false, 0, ready) == WaitResult::Ready);
        char buffer[16] = {};
        CHECK(platform::recvOnce(connection.client, buffer, sizeof buffer) == 3);
        // Reading the three bytes empties the socket, so readiness follows its current state and
        // is not left over from the earlier waits.
        CHECK(waiter.wait(false, 0, ready) == WaitResult::TimedOut);

        // The peer's close makes the socket readable with an end of stream.
        CHECK(platform::shutdownBoth(connection.server) == 0);
        CHECK(waiter.wait(false, WAIT_MS, ready) == WaitResult::Ready);
        CHECK(ready.readable);
        CHECK(platform::recvOnce(connection.client, buffer, sizeof buffer) == 0);
    }
    // Without a waker the socket alone is waited on.
    platform::SocketWaiter alone(connection.client, nullptr);
    platform::Readiness ready;
    // End of stream is not used up by reading it. The client stays readable after recvOnce
    // returned 0 above, so a new waiter is ready as well.
    CHECK(alone.wait(false, WAIT_MS, ready) == WaitResult::Ready);
    CHECK(ready.readable);
    CHECK(platform::closeSocket(connection.server) == 0);
    CHECK(platform::closeSocket(connection.client) == 0);
    CHECK(platform::closeSocket(connection.listener) == 0);
}

// A handshake started without waiting ends in either outcome, and the wait
// names the socket that became writable.
void startedConnectReportsEachEnd()
{
    const SocketHandle listener = test::listenLoopback();
    const SocketHandle bound = test::bindLoopback(SOCK_STREAM);
    CHECK(listener != NO_SOCKET && bound != NO_SOCKET);
    const platform::Waker waker;
    // Nothing accepts on the listener. Its queue alone completes the first handshake.
    const struct
    {
        uint16_t port;
        bool connects;
    } cases[] = {
        {test::localPort(listener), true},
        // Bound but not listening: refused.
        {test::localPort(bound), false},
    };
    for (const auto &c : cases) {
        // A new socket for each case, because one that has connected or been refused is not reused
        // for another attempt.
        const SocketHandle client = platform::openSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        CHECK(platform::setNonBlocking(client));
        const sockaddr_in address = test::loopbackAddress(c.port);
        const platform::ConnectStart start = platform::startConnect(
            client, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        // On loopback the handshake may be over before startConnect returns, so an immediate
        // result is accepted as well as InProgress.
        bool connected = start == platform::ConnectStart::Connected;
        // A refused handshake also ends the wait as writable, so Ready only says that the attempt
        // is over. connectSucceeded then tells success from refusal.
        if (start == platform::ConnectStart::InProgress) {
            std::vector<bool> writable;
            CHECK(platform::waitAnyWritable({client}, WAIT_MS, &waker, writable) ==
                  WaitResult::Ready);
            // The call fills one flag for each socket passed in, here a single one for client.
            CHECK(writable.size() == 1 && writable[0]);
            connected = platform::connectSucceeded(client);
        }
        CHECK(connected == c.connects);
        CHECK(platform::closeSocket(client) == 0);
    }
    CHECK(platform::closeSocket(bound) == 0);
    CHECK(platform::closeSocket(listener) == 0);
}

} // namespace

// Start-up has to succeed before the first socket call, as Windows sockets require, and cleanup
// follows the last test. The tests share no sockets, and a failed check in one does not keep the
// next from running; any failure makes the exit status 1.
int main()
{
    if (!platform::startup()) {
        std::fprintf(stderr, "FAIL: socket library start-up\n");
        return 1;
    }
    refusedConnectGivesItsError();
    streamWaitsReadsAndCloses();
    datagramsBindAndSend();
    datagramBatchesStopAtAFailure();
    newSocketsAreNotInherited();
    descriptorsAreReserved();
    wakerEndsAWait();
    waiterWaitsOnSocketAndWaker();
    startedConnectReportsEachEnd();
    platform::cleanup();

    if (failures != 0) {
        std::fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    std::printf("all socket layer checks passed\n");
    return 0;
}
