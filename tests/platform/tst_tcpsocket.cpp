/*
 * Runs TcpSocket against real kernel sockets, covering failed connects, fallback between
 * addresses, deadlines and wakers, capped reads, writes and closing. connectPair() puts a client
 * and its accepted peer into fixture members, and cleanup() releases them after each test or data
 * row, even when a check failed. While a test runs, Qt's messages pass through
 * collectClientLines(), which lets tests count the closing lines that the client logs. The Linux
 * fallback test works in a thread with its own network and hands its results back through locals
 * that are read after the join.
 */
#include "Loopback.h"
#include "SilentHost.h"
#include "TcpSocket.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace kv;
using platform::NO_SOCKET;
using platform::SocketHandle;
using platform::WaitResult;

namespace {

// Upper bound in milliseconds for waits that normally end much sooner, so a passing run does not
// spend it.
constexpr int WAIT_MS = 5000;

// Collects the client room's debug lines while a test runs.
QStringList clientLines;
// Set by init() and put back by cleanup(). In between, collectClientLines() calls it for every
// message.
QtMessageHandler previousHandler = nullptr;

void collectClientLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // qstrcmp accepts a null pointer, so a message without a category simply does not match.
    if (qstrcmp(context.category, "kv.client") == 0) {
        clientLines << text;
    }
    // Passed on whatever the category, so warnings and the client's lines still reach the handler
    // that was installed before.
    previousHandler(type, context, text);
}

// Waits until at least count bytes are buffered for reading on socket.
bool waitForBytes(SocketHandle socket, size_t count)
{
    // recv is asked for count bytes at most, so the buffer needs exactly that room. The bytes are
    // only peeked at and stay queued for the read under test.
    std::vector<char> peek(count);
    const QDeadlineTimer deadline(WAIT_MS);
    while (!deadline.hasExpired()) {
        // Waiting in slices of 50 ms lets the loop look at the deadline again. The cast keeps the
        // comparison signed, so a recv result of -1 counts as too few bytes and not as a huge
        // number.
        if (platform::waitReadable(socket, 50) == WaitResult::Ready &&
            recv(socket, peek.data(), count, MSG_PEEK) >= static_cast<ssize_t>(count)) {
            return true;
        }
    }
    return false;
}

} // namespace

// QTest runs the private slots as tests in the order declared, and a slot ending in _data supplies
// the rows for its namesake. One object serves them all, so the members outlive a single test and
// have to be reset in cleanup().
class TestTcpSocket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unresolvableHostNamesItself();
    void refusedConnectionFails();
    void outOfDescriptorsSaysSoAndRecovers();
    void everyResolvedAddressIsTried_data();
    void everyResolvedAddressIsTried();
    void silentFirstAddressGivesWayToTheNext_data();
    void silentFirstAddressGivesWayToTheNext();
    void silentHostEndsByDeadlineOrWaker_data();
    void silentHostEndsByDeadlineOrWaker();
    void connectedSocketIsCloseOnExecAndBlocking();
    void readIsCappedAtOneChunk_data();
    void readIsCappedAtOneChunk();
    void emptyNonBlockingReadWouldBlock();
    void writeSendsTheBuffer();
    void peerCloseClosesOnce();
    void closeTwiceIsHarmless();
    void writeToClosedPeerRaisesNoSignal();

private:
    // Connects _client to a fresh loopback listener and accepts the far end.
    void connectPair();

    // Owned by the fixture, with NO_SOCKET meaning nothing to close. A test that closes one of
    // these itself must set it back to NO_SOCKET, or cleanup() would close a handle number that
    // may by then belong to another socket.
    SocketHandle _listener = NO_SOCKET;
    SocketHandle _server = NO_SOCKET;
    std::unique_ptr<TcpSocket> _client;
};

void TestTcpSocket::initTestCase()
{
    // The tests that compare clientLines need this rule, because a disabled debug category never
    // reaches the message handler.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.client.debug=true"));
#ifdef SIGPIPE
    // The default action, so a write that raised SIGPIPE would end the suite.
    std::signal(SIGPIPE, SIG_DFL);
#endif
}

void TestTcpSocket::init()
{
    // Runs before each test and each data row, so the lines of one row cannot count towards the
    // next.
    clientLines.clear();
    previousHandler = qInstallMessageHandler(collectClientLines);
}

void TestTcpSocket::cleanup()
{
    // The client goes while the collecting handler is still installed, and the handler is restored
    // last, so whatever its destruction logs takes the same path as during the test.
    _client.reset();
    // Iterates over pointers so that the members themselves are reset, not copies of them.
    for (SocketHandle *handle : {&_server, &_listener}) {
        if (*handle != NO_SOCKET) {
            platform::closeSocket(*handle);
            *handle = NO_SOCKET;
        }
    }
    qInstallMessageHandler(previousHandler);
}

void TestTcpSocket::connectPair()
{
    _listener = test::listenLoopback();
    QVERIFY(_listener != NO_SOCKET);
    // The kernel completes the handshake from the listen queue, so connect() can succeed before
    // accept() is called and one thread can play both ends.
    _client = std::make_unique<TcpSocket>("127.0.0.1", test::localPort(_listener));
    QVERIFY(_client->connect());
    QVERIFY(_client->isOpen());
    QVERIFY(_client->errorText().empty());
    _server = accept(_listener, nullptr, nullptr);
    QVERIFY(_server != NO_SOCKET);
}

void TestTcpSocket::unresolvableHostNamesItself()
{
    // The .invalid top-level domain is reserved and never resolves, so the port is never used.
    TcpSocket socket("no-such-host.invalid", 13000);
    QVERIFY(!socket.connect());
    QCOMPARE(socket.errorText(), std::string("Failed to resolve: no-such-host.invalid"));
    QVERIFY(!socket.isOpen());
}

void TestTcpSocket::refusedConnectionFails()
{
    // Bound but not listening, so nothing else can take the port meanwhile.
    const SocketHandle bound = test::bindLoopback(SOCK_STREAM);
    QVERIFY(bound != NO_SOCKET);
    const uint16_t port = test::localPort(bound);
    TcpSocket socket("127.0.0.1", port);
    // The port must stay bound during the attempt. The result is kept for later because a failing
    // check returns at once and would skip closing the socket.
    const bool connected = socket.connect();
    platform::closeSocket(bound);
    QVERIFY(!connected);
    // The address with the system's reason.
    const std::string named =
        "Failed to connect to server (127.0.0.1:" + std::to_string(port) + " ";
    // Only the beginning is compared, since the wording after the port comes from the system.
    QCOMPARE(socket.errorText().substr(0, named.size()), named);
    QCOMPARE(socket.cause(), ConnectionCause::Refused);
    QVERIFY(!socket.isOpen());
    // A socket that never connected has nothing to close, so no closing line may appear.
    QVERIFY(clientLines.isEmpty());
}

namespace {

// A TCP socket listening on ::1 only, on a free port; NO_SOCKET where the
// host has no IPv6 loopback.
SocketHandle listenIpv6Loopback()
{
    const SocketHandle socket = platform::openSocket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    if (socket == NO_SOCKET)
        return NO_SOCKET;
    const int only = 1;
    // The port stays zero, which lets the kernel pick a free one. ipv6Port() reads it back.
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    // Without IPV6_V6ONLY, a dual-stack system could bind more than IPv6 here. The chain stops at
    // the first call that fails, and the socket is closed before returning.
    if (setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&only),
                   sizeof only) != 0 ||
        bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        listen(socket, 4) != 0) {
        platform::closeSocket(socket);
        return NO_SOCKET;
    }
    return socket;
}

// Gives the port in host byte order, or 0 when the socket has no readable name.
uint16_t ipv6Port(SocketHandle socket)
{
    sockaddr_in6 address{};
    socklen_t length = sizeof address;
    return getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0
               ? ntohs(address.sin6_port)
               : 0;
}

// Asks the resolver whether host has an IPv6 address at all; the address found is not compared
// with the loopback one. The service "1" merely fills the port field of the result.
bool resolvesToIpv6Loopback(const char *host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, "1", &hints, &found) != 0)
        return false;
    freeaddrinfo(found);
    return true;
}

} // namespace

// Without a free descriptor the connect fails with the reason, and the next
// attempt, once one is free again, connects: no crash, no lasting harm.
void TestTcpSocket::outOfDescriptorsSaysSoAndRecovers()
{
#ifdef _WIN32
    QSKIP("Winsock sockets are no file descriptors: there is no descriptor limit to reach");
#else
    _listener = test::listenLoopback();
    QVERIFY(_listener != NO_SOCKET);
    TcpSocket socket("127.0.0.1", test::localPort(_listener));
    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &previous), 0);
    // The lowest free descriptor: below it every one is taken.
    const int lowestFree = ::dup(0);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    // The limit is one above the highest descriptor number allowed. If 7 is the lowest free one, a
    // limit of 7 permits 0 to 6, which are all taken, so the next socket fails with EMFILE.
    rlimit exhausted = previous;
    exhausted.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    const bool connected = socket.connect(WAIT_MS);
    // Restored before any check, because a failing check returns and would leave the whole process
    // without descriptors. The hard limit was never lowered, so raising the soft one again needs
    // no privilege.
    setrlimit(RLIMIT_NOFILE, &previous);
    QVERIFY(!connected);
    QCOMPARE(socket.errorText(), "Socket protocol error: " + platform::errorText(EMFILE));

    // The same object is used again, which shows that the failed attempt left no state that blocks
    // a later one.
    QVERIFY2(socket.connect(WAIT_MS), socket.errorText().c_str());
    _server = accept(_listener, nullptr, nullptr);
    QVERIFY(_server != NO_SOCKET);
#endif
}

// Each address of the host is tried in turn, IPv6 ones included.
void TestTcpSocket::everyResolvedAddressIsTried_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("serverOnIpv6");
    QTest::newRow("IPv6 literal") << QByteArray("::1") << true;
    QTest::newRow("name, the service on IPv6 only") << QByteArray("localhost") << true;
    // Where the name also has an IPv6 address, nothing listens there on this port, so the client
    // has to go on to the IPv4 one.
    QTest::newRow("name, the service on IPv4 only") << QByteArray("localhost") << false;
}

void TestTcpSocket::everyResolvedAddressIsTried()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, serverOnIpv6);
    if (serverOnIpv6 && !resolvesToIpv6Loopback(host.constData()))
        QSKIP("no IPv6 loopback address for this host here");
    _listener = serverOnIpv6 ? listenIpv6Loopback() : test::listenLoopback();
    if (serverOnIpv6 && _listener == NO_SOCKET)
        QSKIP("no IPv6 loopback here");
    QVERIFY(_listener != NO_SOCKET);
    const uint16_t port = serverOnIpv6 ? ipv6Port(_listener) : test::localPort(_listener);
    TcpSocket socket(host.toStdString(), port);
    QVERIFY2(socket.connect(WAIT_MS), socket.errorText().c_str());
    _server = accept(_listener, nullptr, nullptr);
    QVERIFY(_server != NO_SOCKET);
}

#ifdef __linux__
namespace {

// The service name of the isolated network: a black-holed IPv6 address first,
// then the IPv4 loopback.
const char ISOLATED_NAME[] = "kv-service.test";
// Taken from the IPv6 range reserved for documentation, so no real host should own it.
const char BLACK_HOLE[] = "2001:db8::5";

bool run(const QString &program, const QStringList &arguments)
{
    // execute() waits for the program and returns a negative value if it cannot start or crashes,
    // so only a normal exit with code 0 counts. The child inherits the namespaces of the calling
    // thread.
    return QProcess::execute(program, arguments) == 0;
}

// Gives the calling thread a network and a file system view of its own:
// hosts maps ISOLATED_NAME to BLACK_HOLE and 127.0.0.1, and BLACK_HOLE is
// routed to a link where nothing answers (its neighbour entry names a
// hardware address nobody has, so every SYN is dropped). Threads it starts
// share them; the rest of the process keeps its own. Empty, or why not.
QString isolateThread(const QString &hostsFile)
{
    // Needs privileges that an ordinary run often lacks. The reason is returned as text so that
    // the caller can skip the test instead of failing it.
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return QStringLiteral("no namespaces here: %1").arg(qt_error_string(errno));
    // The mounts are made private first. Otherwise the bind mount over the hosts file could spread
    // from this namespace to the rest of the system.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(hostsFile.toLocal8Bit().constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        return QStringLiteral("cannot mount a hosts file: %1").arg(qt_error_string(errno));
    const QString ip = QStringLiteral("ip");
    // A new network namespace starts with its loopback down, so that comes up first. The address
    // on kv0 brings the route that covers BLACK_HOLE, and nodad makes it usable at once. The
    // permanent neighbour entry avoids neighbour discovery, whose failure would be reported as
    // unreachable instead of leaving silence.
    const QList<QStringList> steps = {
        {"link", "set", "lo", "up"},
        {"link", "add", "kv0", "type", "veth", "peer", "name", "kv1"},
        {"link", "set", "kv1", "up"},
        {"link", "set", "kv0", "up"},
        {"-6", "addr", "add", "2001:db8::1/64", "dev", "kv0", "nodad"},
        {"-6", "neigh", "add", BLACK_HOLE, "lladdr", "02:00:00:00:00:05", "dev", "kv0", "nud",
         "permanent"},
    };
    // Stops at the first failing step. Nothing is undone, since the namespaces go away with the
    // last thread or process that uses them.
    for (const QStringList &step : steps) {
        if (!run(ip, step))
            return QStringLiteral("cannot set up the network: ip %1").arg(step.join(' '));
    }
    return QString();
}

} // namespace
#endif

// A name whose first address drops every SYN: the next address is tried
// beside it, and a failure names each address with its fate.
void TestTcpSocket::silentFirstAddressGivesWayToTheNext_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("the second address listens") << true;
    QTest::newRow("the second address refuses") << false;
}

void TestTcpSocket::silentFirstAddressGivesWayToTheNext()
{
#ifndef __linux__
    QSKIP("needs network namespaces");
#else
    QFETCH(bool, listening);
    QTemporaryFile hosts;
    QVERIFY(hosts.open());
    hosts.write(QByteArray(BLACK_HOLE) + ' ' + ISOLATED_NAME + "\n127.0.0.1 " + ISOLATED_NAME +
                '\n');
    // Pushes the text out of Qt's buffer, so the resolver finds it when it reads the file through
    // the bind mount.
    hosts.flush();

    // Written by the isolated thread and read only after join(), so these locals need no lock.
    QString skipped;
    bool connected = false;
    bool accepted = false;
    std::string error;
    uint16_t port = 0;
    // A short bound: a silent first address that kept all of it would fail.
    constexpr int BOUND_MS = 3000;
    // A thread of its own is needed because unshare() lasts for the thread's lifetime. Isolating
    // the test thread would cut the later tests off from the normal network.
    std::thread isolated([&] {
        skipped = isolateThread(hosts.fileName());
        if (!skipped.isEmpty())
            return;
        // A socket that is bound but does not listen makes the second address refuse while still
        // reserving the port.
        const SocketHandle listener =
            listening ? test::listenLoopback() : test::bindLoopback(SOCK_STREAM);
        if (listener == NO_SOCKET)
            return;
        port = test::localPort(listener);
        TcpSocket socket(ISOLATED_NAME, port);
        connected = socket.connect(BOUND_MS);
        error = socket.errorText();
        if (connected) {
            const SocketHandle server = accept(listener, nullptr, nullptr);
            accepted = server != NO_SOCKET;
            if (accepted)
                platform::closeSocket(server);
        }
        platform::closeSocket(listener);
    });
    isolated.join();
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));
    // Still 0 if the isolated thread could not get its socket, in which case the results below
    // would mean nothing.
    QVERIFY(port != 0);
    QCOMPARE(connected, listening);
    QCOMPARE(accepted, listening);
    if (!listening) {
        // The refusing address comes first in the text although the hosts file lists it second,
        // and the IPv6 address stands in brackets to set it apart from the port.
        const std::string each = "Failed to connect to server (127.0.0.1:" + std::to_string(port) +
                                 " " + platform::errorText(ECONNREFUSED) + "; [" + BLACK_HOLE +
                                 "]:" + std::to_string(port) + " no answer)";
        QCOMPARE(error, each);
    }
#endif
}

void TestTcpSocket::silentHostEndsByDeadlineOrWaker_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("wakeAfterMs");
    // A negative wakeAfterMs starts no waking thread, so only the 300 ms deadline can end the
    // attempt.
    QTest::newRow("deadline") << 300 << -1;
    // With a deadline of 60000 ms, only the waker can end the attempt inside the 5000 ms checked
    // at the end.
    QTest::newRow("woken long before the deadline") << 60000 << 100;
}

void TestTcpSocket::silentHostEndsByDeadlineOrWaker()
{
    QFETCH(int, timeoutMs);
    QFETCH(int, wakeAfterMs);
    const test::SilentHost host;
    QVERIFY(host.isValid());
    const platform::Waker waker;
    QVERIFY(waker.isValid());
    std::thread waking;
    if (wakeAfterMs >= 0)
        waking = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(wakeAfterMs));
            waker.wake();
        });

    TcpSocket socket("127.0.0.1", host.port());
    QElapsedTimer elapsed;
    elapsed.start();
    const bool connected = socket.connect(timeoutMs, &waker);
    const qint64 took = elapsed.elapsed();
    // Joined before the first check, because a failing check returns and destroying a joinable
    // std::thread terminates the program.
    if (waking.joinable())
        waking.join();
    QVERIFY(!connected);
    QVERIFY(!socket.isOpen());
    QCOMPARE(socket.errorText(), "Failed to connect to server (127.0.0.1:" +
                                     std::to_string(host.port()) + " no answer)");
    // The error text is the same for both rows, so interrupted() is what tells a wake-up from an
    // expired deadline.
    QCOMPARE(socket.interrupted(), wakeAfterMs >= 0);
    // Generous: catches a connect that ignores both.
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
}

void TestTcpSocket::connectedSocketIsCloseOnExecAndBlocking()
{
    connectPair();
#ifdef _WIN32
    // Winsock cannot tell whether a socket blocks; a program started later
    // must not inherit it.
    DWORD handleFlags = 0;
    QVERIFY(GetHandleInformation(reinterpret_cast<HANDLE>(_client->handle()), &handleFlags));
    QVERIFY(!(handleFlags & HANDLE_FLAG_INHERIT));
#else
    const int descriptorFlags = fcntl(_client->handle(), F_GETFD);
    // With this flag the kernel closes the descriptor on exec, so a started program cannot keep
    // the connection open.
    QVERIFY(descriptorFlags & FD_CLOEXEC);
    const int statusFlags = fcntl(_client->handle(), F_GETFL);
    QVERIFY(!(statusFlags & O_NONBLOCK));
#endif
}

void TestTcpSocket::readIsCappedAtOneChunk_data()
{
    QTest::addColumn<uint32_t>("requested");
    QTest::addColumn<int>("expected");

    const uint32_t chunk = TcpSocket::READ_CHUNK;
    QTest::newRow("all that is there") << chunk + 500 << int(chunk);
    QTest::newRow("one past the chunk") << chunk + 1 << int(chunk);
    QTest::newRow("below the chunk") << uint32_t(100) << 100;
    // Read as a signed 32-bit number this is -2147483648, which a signed comparison would take as
    // smaller than the chunk and leave uncapped. The next row is -1 in the same way.
    QTest::newRow("negative as int32") << uint32_t(0x80000000) << int(chunk);
    QTest::newRow("all bits set") << uint32_t(0xFFFFFFFF) << int(chunk);
}

void TestTcpSocket::readIsCappedAtOneChunk()
{
    QFETCH(uint32_t, requested);
    QFETCH(int, expected);

    connectPair();
    // Holds 500 bytes more than a chunk, so a read that stops at the chunk was stopped by the cap
    // and not by a lack of data.
    std::vector<uint8_t> sent(TcpSocket::READ_CHUNK + 500);
    for (size_t i = 0; i < sent.size(); ++i) {
        // Neighbouring bytes differ and the pattern repeats only after 256, so shifted data shows
        // up. Index 37 gives 259, stored as 3.
        sent[i] = static_cast<uint8_t>(i * 7);
    }
    QCOMPARE(platform::sendOnce(_server, sent.data(), sent.size()), long(sent.size()));
    // Everything must have arrived first, or a read could rightly return less than expected.
    QVERIFY(waitForBytes(_client->handle(), sent.size()));

    // The filler reveals a write past the expected end. In the 100-byte row, one byte too many
    // would put 188 (700 modulo 256) at index 100.
    std::vector<uint8_t> received(sent.size() + 1, 0xAA);
    QCOMPARE(_client->read(requested, received.data()), expected);
    QVERIFY(std::equal(received.begin(), received.begin() + expected, sent.begin()));
    QCOMPARE(received[expected], uint8_t(0xAA));
    QVERIFY(!_client->wouldBlock());
}

void TestTcpSocket::emptyNonBlockingReadWouldBlock()
{
    connectPair();
    // Must come before the read: nothing has been sent, so a blocking read would hang here.
    _client->setNonBlocking();
    uint8_t buffer[16];
    QVERIFY(_client->read(sizeof buffer, buffer) < 0);
    QVERIFY(_client->wouldBlock());
    QVERIFY(_client->isOpen());

    // The next read that succeeds clears the flag.
    QCOMPARE(platform::sendOnce(_server, "x", 1), 1L);
    // The client is still non-blocking, so reading before the byte arrives could fail again.
    QCOMPARE(platform::waitReadable(_client->handle(), WAIT_MS), WaitResult::Ready);
    QCOMPARE(_client->read(sizeof buffer, buffer), 1);
    QVERIFY(!_client->wouldBlock());
}

void TestTcpSocket::writeSendsTheBuffer()
{
    connectPair();
    // The zero in the middle shows that the length decides how much is sent, not a terminator.
    const uint8_t packet[] = {'K', 'V', 0, 1, 2};
    QCOMPARE(_client->write(packet, sizeof packet), int(sizeof packet));
    QVERIFY(!_client->wouldBlock());

    uint8_t received[sizeof packet] = {};
    // TCP may deliver the packet in pieces, and the single recvOnce() below has to get all of it.
    QVERIFY(waitForBytes(_server, sizeof packet));
    QCOMPARE(platform::recvOnce(_server, received, sizeof received), long(sizeof packet));
    QVERIFY(std::equal(std::begin(packet), std::end(packet), received));
}

void TestTcpSocket::peerCloseClosesOnce()
{
    connectPair();
    // Built while the socket is open, because the handle is needed for the expected line after the
    // close.
    const QString closing = QStringLiteral("Closing socket: %1").arg(_client->handle());
    platform::closeSocket(_server);
    _server = NO_SOCKET;

    uint8_t buffer[16];
    QCOMPARE(platform::waitReadable(_client->handle(), WAIT_MS), WaitResult::Ready);
    // A read of 0 means that the peer has ended the stream, and the client closes itself on it
    // without a call to close().
    QCOMPARE(_client->read(sizeof buffer, buffer), 0);
    QVERIFY(!_client->isOpen());
    QCOMPARE(clientLines, QStringList{closing});

    // Neither an explicit close nor the destructor may log a second closing line.
    _client->close();
    _client.reset();
    QCOMPARE(clientLines, QStringList{closing});
}

void TestTcpSocket::closeTwiceIsHarmless()
{
    connectPair();
    const QString closing = QStringLiteral("Closing socket: %1").arg(_client->handle());
    _client->close();
    QVERIFY(!_client->isOpen());
    _client->close();
    QCOMPARE(clientLines, QStringList{closing});

    // The far end sees the connection end.
    uint8_t buffer[16];
    QCOMPARE(platform::waitReadable(_server, WAIT_MS), WaitResult::Ready);
    QCOMPARE(platform::recvOnce(_server, buffer, sizeof buffer), 0L);
}

void TestTcpSocket::writeToClosedPeerRaisesNoSignal()
{
    connectPair();
    // Close with a reset, so the client's next send fails at once.
    const linger reset{1, 0};
    // Lingering switched on with a time of zero makes the close send a reset in place of the
    // normal end of stream.
    QCOMPARE(setsockopt(_server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset),
                        sizeof reset),
             0);
    platform::closeSocket(_server);
    _server = NO_SOCKET;
    // Waits until the reset has reached the client, so the writes below meet it.
    QCOMPARE(platform::waitReadable(_client->handle(), WAIT_MS), WaitResult::Ready);

    // Writes after the reset fail; without protection the second would raise SIGPIPE.
    const uint8_t byte = 0;
    int failed = 0;
    // Two failures are needed because the first usually reports the reset itself and only a later
    // one finds the pipe broken. The limit of 100 ends the loop if writes keep succeeding.
    for (int attempt = 0; attempt < 100 && failed < 2; ++attempt) {
        if (_client->write(&byte, 1) < 0) {
            // A dead connection must not look like a full buffer, or a caller would keep retrying.
            QVERIFY(!_client->wouldBlock());
            ++failed;
        }
    }
    QCOMPARE(failed, 2);
}

// Provides a main() with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTcpSocket)
#include "tst_tcpsocket.moc"
