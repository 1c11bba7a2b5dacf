/*
 * Sends packed messages from a scripted peer to a running worker and compares the signals it
 * emits, rendered as text, with expected lists. The helpers at the top build the binary records
 * and messages, emissionsFor() sends them and collects the result, and handlers() runs this for
 * each table row. The remaining tests cover state that outlasts a packet: the team list, traffic
 * counts and the bound on radios outside the team. One fixture and one login serve the whole
 * suite, so that state also carries over from test to test, and tests that count traffic first
 * empty the counters.
 */
#include "DebugCapture.h"
#include "LogTail.h"
#include "MessageType.h"
#include "WorkerFixture.h"

#include <QTest>

#include <initializer_list>
#include <memory>

using namespace kv;
using namespace kv::test;

namespace {

// Sent as the "what" of an ACK that marks the end of a packet's effects. It must differ from the
// "what" of the ACK rows (12 and absent), or their own signal would be taken for the end.
constexpr uint32_t SENTINEL = 0xDEADBEEF;

using Bytes = std::vector<uint8_t>;

// Lowest byte first, whatever the host's byte order: 0x20001 becomes 01 00 02 00.
void putLe32(Bytes &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void putBytes(Bytes &out, const std::string &bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Record encodings written out field by field, as the service lays them out.
Bytes clusterRecord(int32_t id, const std::string &name)
{
    Bytes out{'C', 'L', '$', 'T'};
    // The total counts the tag and this field itself: 4 tag bytes, three 4-byte numbers, then the
    // name. "Red" gives 16 + 3 = 19.
    putLe32(out, static_cast<uint32_t>(16 + name.size()));
    putLe32(out, static_cast<uint32_t>(name.size()));
    putLe32(out, static_cast<uint32_t>(id));
    putBytes(out, name);
    return out;
}

Bytes clusterUserRecord(int32_t userId, int32_t level, int32_t reset, const std::string &name,
                        const std::string &email)
{
    Bytes out{'C', 'U', '$', 'R'};
    putLe32(out, static_cast<uint32_t>(36 + name.size() + email.size()));
    putLe32(out, static_cast<uint32_t>(name.size()));
    putLe32(out, static_cast<uint32_t>(email.size()));
    // Fixed values for two fields the tests don't vary. They come back as the leading "11 22" in
    // the expected user texts.
    putLe32(out, 11);
    putLe32(out, 22);
    putLe32(out, static_cast<uint32_t>(userId));
    putLe32(out, static_cast<uint32_t>(level));
    putLe32(out, static_cast<uint32_t>(reset));
    putBytes(out, name);
    putBytes(out, email);
    return out;
}

Bytes userRecord(int32_t id, const std::string &name, const std::string &email, uint8_t admin)
{
    Bytes out{'U', '$', '3', 'R'};
    putLe32(out, static_cast<uint32_t>(22 + name.size() + email.size()));
    putLe32(out, static_cast<uint32_t>(name.size()));
    putLe32(out, static_cast<uint32_t>(email.size()));
    putLe32(out, static_cast<uint32_t>(id));
    out.push_back(admin);
    out.push_back(0);
    putBytes(out, name);
    putBytes(out, email);
    return out;
}

// Joins the records without a count or separator, so their own length fields are the only
// boundaries between them.
SharedBytes_t list(std::initializer_list<Bytes> records)
{
    auto bytes = std::make_shared<Bytes>();
    for (const Bytes &record : records)
        bytes->insert(bytes->end(), record.begin(), record.end());
    return bytes;
}

// Builds a message in a table row: type and fields set by the caller.
struct Msg
{
    Message m;
    explicit Msg(MessageType type) : m(code(type)) {}
    // Takes a bare number, for types that have no enumerator, such as the 60 in the last table
    // row.
    explicit Msg(uint32_t type) : m(type) {}
    // The comma runs the setter and then yields *this, which is what lets a row chain its fields.
    Msg &u32(const char *k, uint32_t v) { return m.setU32(k, v), *this; }
    // An 8-bit and a 32-bit integer are different kinds to the reader. Rows use the wrong one on
    // purpose to show that such a field counts as missing.
    Msg &i8(const char *k, int8_t v) { return m.setI8(k, v), *this; }
    Msg &i32(const char *k, int32_t v) { return m.setI32(k, v), *this; }
    Msg &str(const char *k, const std::string &v) { return m.setString(k, v), *this; }
    Msg &blob(const char *k, const QByteArray &v)
    {
        return m.setBlob(k, v.constData(), static_cast<uint32_t>(v.size())), *this;
    }
    Msg &ints(const char *k, const Int32List_t &v) { return m.setI32List(k, v), *this; }
    Msg &shared(const char *k, SharedBytes_t v) { return m.setSharedBytes(k, std::move(v)), *this; }
    // Table rows spell out QByteArray(...) around a Msg because the streaming operator is a
    // template: it would deduce Msg instead of converting to the column's type.
    operator QByteArray() const { return ScriptedPeer::pack(m); }
};

} // namespace

class TestWorkerHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void handlers_data();
    void handlers();
    void clusterListReplacesTheTeamList();
    void telemetryIsCounted();
    void radiosOutsideTheTeamAreBounded();
    void countsBeforeAJoinAreTakenAfterIt();

private:
    // Sends the packet and a sentinel; the signals emitted before the
    // sentinel's, described.
    QStringList emissionsFor(const QByteArray &packet);

    // Shared by all tests and rows, from initTestCase to cleanupTestCase.
    std::unique_ptr<WorkerFixture> _f;
};

void TestWorkerHandlers::initTestCase()
{
    initWorkerSuite();
    _f = std::make_unique<WorkerFixture>();
    // The out-of-date rows expect this address in both of their signals.
    _f->worker.setDownloadAddress(QStringLiteral("https://downloads.example.org/"));
    // The password must match the "CHANGE_PW demand" row, where the worker hands it back in
    // changePassword.
    QVERIFY(_f->connect(QStringLiteral("ada@example.org"), QStringLiteral("Demo-pass1")));
}

void TestWorkerHandlers::cleanupTestCase()
{
    _f.reset();
}

// Qt Test calls this before each test function and each table row, so a packet that stopped the
// worker is noticed at the next row instead of surfacing as a string of timeouts.
void TestWorkerHandlers::init()
{
    QVERIFY(_f->worker.isRunning());
}

QStringList TestWorkerHandlers::emissionsFor(const QByteArray &packet)
{
    // Drops what earlier packets left behind; otherwise an old sentinel would end the wait at
    // once.
    _f->recorder.clear();
    _f->telemetry.clear();
    // The sentinel travels behind the packet in the same send. Since the worker handles messages
    // in order, its ack appearing means the packet has been dealt with, even if it caused no
    // signal.
    if (!_f->peer.sendRaw(packet + QByteArray(Msg(MessageType::ACK).u32("what", SENTINEL))))
        return {QStringLiteral("send failed")};
    const QString sentinel = QStringLiteral("ack(%1)").arg(SENTINEL);
    QStringList seen;
    // Waits with the event loop running, for up to five seconds, and describes the recorded
    // signals afresh on each try.
    const bool arrived = QTest::qWaitFor(
        [&] {
            seen = _f->recorder.describeAll();
            return seen.contains(sentinel);
        },
        5000);
    // The extra entry makes the caller's comparison fail with a readable cause, and keeps a lost
    // connection from passing as "no signals".
    if (!arrived)
        return seen << QStringLiteral("no sentinel");
    // Telemetry is handed on before the sentinel is handled.
    QStringList telemetry;
    // Telemetry is collected apart from the other signals and put first, so the result does not
    // show how the two were interleaved. The explicit length keeps zero bytes inside the data.
    for (const TelemetryPacket &packet : _f->telemetry.packets())
        telemetry << QStringLiteral("telemetry(%1, \"%2\")")
                         .arg(packet.serial)
                         .arg(QString::fromUtf8(packet.data.data(), qsizetype(packet.data.size())));
    // Cuts at the sentinel, which leaves out its own ack and whatever came after it.
    return telemetry + seen.mid(0, seen.indexOf(sentinel));
}

// Each row pairs a packed message with the exact list of signals it must cause, in order.
void TestWorkerHandlers::handlers_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QStringList>("expected");

    const QString malformed = QStringLiteral("Malformed server response.");
    // The first argument is the number the worker reports with the failure. In the rows it goes
    // with the message type: 11 for CLUSTER_INVITES, 18 to 22 for the CLUSTER_USER messages.
    const auto failed = [](int what, const QString &text) {
        return QStringList{QStringLiteral("requestFailed(%1, \"%2\")").arg(what).arg(text)};
    };
    // Still a real check: the sentinel must arrive, so the packet was read and passed over without
    // ending the session.
    const QStringList nothing;
    const Bytes red = clusterRecord(7, "Red");
    const Bytes blue = clusterRecord(9, "Blue");
    // The record is 16 + 5 = 21 bytes and loses its last two, while its length field still says
    // 21.
    Bytes cut = clusterRecord(11, "Green");
    cut.resize(cut.size() - 2);
    const Bytes ada = clusterUserRecord(1, 1, 0, "Ada", "ada@example.org");
    const Bytes bo = clusterUserRecord(2, 2, 1, "Bo", "bo@example.org");
    const QByteArray challenge(32, '\x11');

    QTest::newRow("ACK") << QByteArray(Msg(MessageType::ACK).u32("what", 12))
                         << QStringList{"ack(12)"};
    // An absent "what" reads as 0 here and in FAILED, whereas CLUSTER_USER_REMOVE treats it as
    // malformed.
    QTest::newRow("ACK bare") << QByteArray(Msg(MessageType::ACK)) << QStringList{"ack(0)"};
    QTest::newRow("FUCK_YOU") << QByteArray(Msg(MessageType::FUCK_YOU).u32("what", 18))
                              << QStringList{"notAllowed(18)"};
    QTest::newRow("FAILED") << QByteArray(
                                   Msg(MessageType::FAILED).u32("what", 6).str("msg", "Größe"))
                            << failed(6, QStringLiteral("Größe"));
    QTest::newRow("FAILED bare") << QByteArray(Msg(MessageType::FAILED)) << failed(0, QString());

    // What the client cannot read fails the login's connection.
    const QString garbled =
        QStringLiteral("connectionFailed(%1, 1)").arg(int(ConnectionCause::Garbled));
    // Two signals in this order: the error text, then the failed connection with its cause. The
    // sentinel behind the packet must still be answered, so the worker keeps reading after it.
    const QStringList missingFields{
        "error(\"Failed to get authentication information from the service.\", 1)", garbled};
    QTest::newRow("VERSION without version")
        << QByteArray(Msg(MessageType::VERSION).blob("_", challenge)) << missingFields;
    QTest::newRow("VERSION without challenge")
        << QByteArray(Msg(MessageType::VERSION).u32("version", 0x20000)) << missingFields;
    // Unlike the garbled cases, a version mismatch is expected to end without connectionFailed.
    const QStringList outOfDate{"versionRefused(\"https://downloads.example.org/\")",
                                "error(\"Client is out of date. Please download the latest "
                                "version on https://downloads.example.org/\", 1)"};
    // One above 0x20000, the version the challenge rows get past the check with. Newer is refused
    // just as older is.
    QTest::newRow("VERSION newer")
        << QByteArray(Msg(MessageType::VERSION).u32("version", 0x20001).blob("_", challenge))
        << outOfDate;
    QTest::newRow("VERSION older")
        << QByteArray(Msg(MessageType::VERSION).u32("version", 0x10000).blob("_", challenge))
        << outOfDate;
    const QStringList badChallenge{"error(\"Invalid authentication message received.\", 1)",
                                   garbled};
    // The length must be exactly 32 bytes; one short and one over are both refused.
    QTest::newRow("VERSION 31-byte challenge")
        << QByteArray(
               Msg(MessageType::VERSION).u32("version", 0x20000).blob("_", challenge.left(31)))
        << badChallenge;
    QTest::newRow("VERSION 33-byte challenge")
        << QByteArray(Msg(MessageType::VERSION).u32("version", 0x20000).blob("_", challenge + "x"))
        << badChallenge;

    // The same type has two meanings: without "what" the service demands a new password, with
    // "what" 0 it confirms the change.
    QTest::newRow("CHANGE_PW demand")
        << QByteArray(Msg(MessageType::CHANGE_PW)) << QStringList{"changePassword(\"Demo-pass1\")"};
    QTest::newRow("CHANGE_PW done") << QByteArray(Msg(MessageType::CHANGE_PW).u32("what", 0))
                                    << QStringList{"changedPassword()"};
    // The id and the password share the key "1" and are told apart by their kind, integer and
    // string.
    QTest::newRow("RESET_PW") << QByteArray(
                                     Msg(MessageType::RESET_PW).i32("1", 5).str("1", "Xy-12"))
                              << QStringList{"passwordReset(5, \"Xy-12\")"};
    const QStringList resetMalformed{"message(\"Password reset, but the server sent a malformed "
                                     "response. Contact your system administrator.\")"};
    QTest::newRow("RESET_PW password under another key")
        << QByteArray(Msg(MessageType::RESET_PW).i32("1", 5).str("2", "Xy-12")) << resetMalformed;
    QTest::newRow("RESET_PW without id")
        << QByteArray(Msg(MessageType::RESET_PW).str("1", "Xy-12")) << resetMalformed;
    QTest::newRow("GOODBYE") << QByteArray(Msg(MessageType::GOODBYE))
                             << QStringList{"authenticationFailed()"};
    QTest::newRow("NO_CLUSTER") << QByteArray(Msg(MessageType::NO_CLUSTER))
                                << QStringList{"authenticationNoCluster()"};

    QTest::newRow("CLUSTER_INVITES without count")
        << QByteArray(Msg(MessageType::CLUSTER_INVITES).shared("clusters", list({red})))
        << failed(11, malformed);
    // A positive count needs the "clusters" field; the two rows below show that 0 or a negative
    // count gives an empty list without a failure.
    QTest::newRow("CLUSTER_INVITES count without clusters")
        << QByteArray(Msg(MessageType::CLUSTER_INVITES).i32("count", 2)) << failed(11, malformed);
    QTest::newRow("CLUSTER_INVITES count 0")
        << QByteArray(Msg(MessageType::CLUSTER_INVITES).i32("count", 0))
        << QStringList{"clusterInvites([])"};
    QTest::newRow("CLUSTER_INVITES negative count")
        << QByteArray(
               Msg(MessageType::CLUSTER_INVITES).i32("count", -1).shared("clusters", list({red})))
        << QStringList{"clusterInvites([])"};
    // The count says 3 but two records are present, and those two are delivered: the records
    // decide, not the count.
    QTest::newRow("CLUSTER_INVITES count not compared")
        << QByteArray(Msg(MessageType::CLUSTER_INVITES)
                          .i32("count", 3)
                          .shared("clusters", list({red, blue})))
        << QStringList{"clusterInvites([{7 \"Red\"},{9 \"Blue\"}])"};
    // Decoding stops at the cut record and keeps the two before it, rather than rejecting the
    // whole message.
    QTest::newRow("CLUSTER_INVITES third record cut short")
        << QByteArray(Msg(MessageType::CLUSTER_INVITES)
                          .i32("count", 3)
                          .shared("clusters", list({red, blue, cut})))
        << QStringList{"clusterInvites([{7 \"Red\"},{9 \"Blue\"}])"};

    // The signal carries no teams. clusterListReplacesTheTeamList checks what the worker stored.
    QTest::newRow("CLUSTER_LIST")
        << QByteArray(Msg(MessageType::CLUSTER_LIST).shared("clusters", list({red})))
        << QStringList{"authenticationClusters()"};
    QTest::newRow("CLUSTER_LIST without clusters")
        << QByteArray(Msg(MessageType::CLUSTER_LIST)) << QStringList{"authenticationNoCluster()"};
    QTest::newRow("CLUSTER_NOT_FOUND")
        << QByteArray(Msg(MessageType::CLUSTER_NOT_FOUND)) << QStringList{"clusterNotFound()"};
    QTest::newRow("CLUSTER_NOT_YOURS")
        << QByteArray(Msg(MessageType::CLUSTER_NOT_YOURS)) << QStringList{"clusterNotYours()"};
    QTest::newRow("CLUSTER_FULL") << QByteArray(Msg(MessageType::CLUSTER_FULL))
                                  << QStringList{"clusterFull()"};

    QTest::newRow("CLUSTER_RADIOS")
        << QByteArray(Msg(MessageType::CLUSTER_RADIOS).ints("radios", {101, 102}).i32("sec", 1))
        << QStringList{"clusterJoined([101,102], 1)"};
    // The level is passed on as sent; the range check seen in CLUSTER_USER_UPDATE does not apply
    // here.
    QTest::newRow("CLUSTER_RADIOS level out of range")
        << QByteArray(Msg(MessageType::CLUSTER_RADIOS).ints("radios", {}).i32("sec", 7))
        << QStringList{"clusterJoined([], 7)"};
    // An incomplete join is dropped without a signal, unlike most other incomplete messages, which
    // report a failure.
    QTest::newRow("CLUSTER_RADIOS without sec")
        << QByteArray(Msg(MessageType::CLUSTER_RADIOS).ints("radios", {101})) << nothing;
    QTest::newRow("CLUSTER_RADIOS sec of another kind")
        << QByteArray(Msg(MessageType::CLUSTER_RADIOS).ints("radios", {101}).i8("sec", 1))
        << nothing;
    QTest::newRow("CLUSTER_RADIOS without radios")
        << QByteArray(Msg(MessageType::CLUSTER_RADIOS).i32("sec", 1)) << nothing;

    const QString adaText = QStringLiteral("{11 22 1 1 0 \"Ada\" \"ada@example.org\"}");
    const QString boText = QStringLiteral("{11 22 2 2 1 \"Bo\" \"bo@example.org\"}");
    QTest::newRow("CLUSTER_USERS")
        << QByteArray(Msg(MessageType::CLUSTER_USERS)
                          .i32("me", 1)
                          .shared("users", list({ada}))
                          .shared("invites", list({bo})))
        << QStringList{QStringLiteral("clusterUsers(1, [%1], [%2])").arg(adaText, boText)};
    // One of the two lists may be missing and then counts as empty. With both missing the message
    // is malformed, as the last row of this group shows.
    QTest::newRow("CLUSTER_USERS only invites")
        << QByteArray(Msg(MessageType::CLUSTER_USERS).i32("me", 1).shared("invites", list({bo})))
        << QStringList{QStringLiteral("clusterUsers(1, [], [%1])").arg(boText)};
    QTest::newRow("CLUSTER_USERS without me")
        << QByteArray(Msg(MessageType::CLUSTER_USERS).shared("users", list({ada})))
        << failed(18, malformed);
    QTest::newRow("CLUSTER_USERS without lists")
        << QByteArray(Msg(MessageType::CLUSTER_USERS).i32("me", 1)) << failed(18, malformed);

    QTest::newRow("CLUSTER_USER_REMOVE")
        << QByteArray(Msg(MessageType::CLUSTER_USER_REMOVE).u32("what", 5))
        << QStringList{"clusterUserRemoved(5)"};
    QTest::newRow("CLUSTER_USER_REMOVE without what")
        << QByteArray(Msg(MessageType::CLUSTER_USER_REMOVE).i32("user", 5))
        << failed(19, malformed);

    const QString badLevel = QStringLiteral("Invalid security level in the server's response.");
    QTest::newRow("CLUSTER_USER_UPDATE")
        << QByteArray(Msg(MessageType::CLUSTER_USER_UPDATE).i32("user", 9).i8("sec", 2))
        << QStringList{"clusterUserUpdated(9, 2)"};
    // The highest level accepted in these rows is 2. Both 3 and -1 are refused with a text of
    // their own, separate from the malformed one.
    QTest::newRow("CLUSTER_USER_UPDATE sec 3")
        << QByteArray(Msg(MessageType::CLUSTER_USER_UPDATE).i32("user", 9).i8("sec", 3))
        << failed(20, badLevel);
    QTest::newRow("CLUSTER_USER_UPDATE sec -1")
        << QByteArray(Msg(MessageType::CLUSTER_USER_UPDATE).i32("user", 9).i8("sec", -1))
        << failed(20, badLevel);
    QTest::newRow("CLUSTER_USER_UPDATE without sec")
        << QByteArray(Msg(MessageType::CLUSTER_USER_UPDATE).i32("user", 9))
        << failed(20, malformed);
    // A 32-bit "sec" is not converted: the 8-bit field counts as missing, so the failure is
    // "malformed" and not "invalid level".
    QTest::newRow("CLUSTER_USER_UPDATE sec of another kind")
        << QByteArray(Msg(MessageType::CLUSTER_USER_UPDATE).i32("user", 9).i32("sec", 1))
        << failed(20, malformed);
    QTest::newRow("CLUSTER_USER_UPDATE without user")
        << QByteArray(Msg(MessageType::CLUSTER_USER_UPDATE).i8("sec", 1)) << failed(20, malformed);

    // Builds the complete message and leaves out only "user_cnt" on request, so the two rows
    // differ in that one field. The key "user" holds both an integer, the user's id, and a list,
    // that user's radios.
    const auto userRadios = [](bool userCount) {
        Msg m(MessageType::CLUSTER_USER_RADIOS);
        m.i32("user", 4)
            .str("name", "Bö")
            .i32("all_cnt", 3)
            .ints("all", {101, 102, 103})
            .ints("user", {102});
        if (userCount)
            m.i32("user_cnt", 1);
        return QByteArray(m);
    };
    QTest::newRow("CLUSTER_USER_RADIOS")
        << userRadios(true) << QStringList{"clusterUserRadios(4, \"Bö\", [101,102,103], [102])"};
    QTest::newRow("CLUSTER_USER_RADIOS without user_cnt")
        << userRadios(false) << failed(21, malformed);
    // The list under "user" must not stand in for the missing integer of the same name.
    QTest::newRow("CLUSTER_USER_RADIOS user only as a list")
        << QByteArray(Msg(MessageType::CLUSTER_USER_RADIOS)
                          .str("name", "Bo")
                          .i32("all_cnt", 0)
                          .i32("user_cnt", 1)
                          .ints("user", {4}))
        << failed(21, malformed);
    // With both counts at 0 the lists may be left out and are delivered empty.
    QTest::newRow("CLUSTER_USER_RADIOS counts only")
        << QByteArray(Msg(MessageType::CLUSTER_USER_RADIOS)
                          .i32("user", 4)
                          .str("name", "Bo")
                          .i32("all_cnt", 0)
                          .i32("user_cnt", 0))
        << QStringList{"clusterUserRadios(4, \"Bo\", [], [])"};

    // Only "cmd" varies: 30 assigns the radio and 44 withdraws it. Another value is ignored
    // silently, while a missing one is a failure.
    const auto radioSec = [](int32_t cmd) {
        return QByteArray(Msg(MessageType::CLUSTER_USER_RADIO_SEC)
                              .i32("user", 5)
                              .i32("radio", 203)
                              .i32("cmd", cmd));
    };
    QTest::newRow("CLUSTER_USER_RADIO_SEC assign")
        << radioSec(30) << QStringList{"clusterUserRadioAssigned(5, 203)"};
    QTest::newRow("CLUSTER_USER_RADIO_SEC withdraw")
        << radioSec(44) << QStringList{"clusterUserRadioUnassigned(5, 203)"};
    QTest::newRow("CLUSTER_USER_RADIO_SEC other cmd") << radioSec(31) << nothing;
    QTest::newRow("CLUSTER_USER_RADIO_SEC without cmd")
        << QByteArray(Msg(MessageType::CLUSTER_USER_RADIO_SEC).i32("user", 5).i32("radio", 203))
        << failed(22, malformed);

    // The length 3 is given because a std::string built from the bare literal would end at the
    // zero byte. The data must arrive whole, with that byte in the middle.
    QTest::newRow("TELEMETRY")
        << QByteArray(
               Msg(MessageType::TELEMETRY).i32("radio", 42).str("data", std::string("a\0b", 3)))
        << QStringList{QStringLiteral("telemetry(42, \"a") + QChar(0) + QStringLiteral("b\")")};
    // Empty data is still a packet and is delivered. Absent data, in the next row, makes the
    // message one that is dropped without a report.
    QTest::newRow("TELEMETRY empty data")
        << QByteArray(Msg(MessageType::TELEMETRY).i32("radio", 42).str("data", ""))
        << QStringList{"telemetry(42, \"\")"};
    QTest::newRow("TELEMETRY without data")
        << QByteArray(Msg(MessageType::TELEMETRY).i32("radio", 42)) << nothing;
    QTest::newRow("TELEMETRY without radio")
        << QByteArray(Msg(MessageType::TELEMETRY).str("data", "x")) << nothing;
    QTest::newRow("KEEPALIVE") << QByteArray(Msg(MessageType::KEEPALIVE))
                               << QStringList{"keepaliveReceived()"};

    QTest::newRow("USER_EXISTS")
        << QByteArray(Msg(MessageType::USER_EXISTS).i32("user", 12).str("email", "cy@example.org"))
        << QStringList{"clusterUserExists(\"cy@example.org\", 12)"};
    QTest::newRow("USER_EXISTS already a member")
        << QByteArray(Msg(MessageType::USER_EXISTS).i32("user", -1).str("email", "cy@example.org"))
        << QStringList{"clusterUserExists(\"cy@example.org\", -1)"};
    // Reported through message(), not requestFailed(), so the text comes without a number.
    QTest::newRow("USER_EXISTS without email")
        << QByteArray(Msg(MessageType::USER_EXISTS).i32("user", 0))
        << QStringList{"message(\"Malformed server response.\")"};

    const Bytes cy = userRecord(12, "Cy", "cy@example.org", 1);
    Bytes cyShort = cy;
    // One byte short of the 22-byte fixed part, so not even the fields before the name are
    // complete.
    cyShort.resize(21);
    // Only the first record is used, and the cluster record behind it does no harm. Record and
    // password share the key "_" and differ in kind.
    QTest::newRow("USER_JOIN_CLUSTER")
        << QByteArray(
               Msg(MessageType::USER_JOIN_CLUSTER).shared("_", list({cy, red})).str("_", "First-1"))
        << QStringList{"userAddResponse({12 \"Cy\" \"cy@example.org\" 1 0}, \"First-1\")"};
    QTest::newRow("USER_JOIN_CLUSTER without password")
        << QByteArray(Msg(MessageType::USER_JOIN_CLUSTER).shared("_", list({cy})))
        << QStringList{"message(\"User added, but the server sent a corrupt response.\")"};
    QTest::newRow("USER_JOIN_CLUSTER without record")
        << QByteArray(Msg(MessageType::USER_JOIN_CLUSTER).str("_", "First-1"))
        << QStringList{"message(\"User added, but the server sent a corrupt response.\")"};
    // A record that is present but unreadable gets a different text from one that is missing.
    QTest::newRow("USER_JOIN_CLUSTER undecodable record")
        << QByteArray(
               Msg(MessageType::USER_JOIN_CLUSTER).shared("_", list({cyShort})).str("_", "First-1"))
        << QStringList{"message(\"User added, but the server's response could not be decoded.\")"};
    QTest::newRow("ADMIN") << QByteArray(Msg(MessageType::ADMIN)) << QStringList{"admin()"};

    // From here on, types the worker does not react to when they arrive. They must neither cause a
    // signal nor end the session.
    QTest::newRow("AUTHENTICATE ignored")
        << QByteArray(Msg(MessageType::AUTHENTICATE).str("1", "x")) << nothing;
    QTest::newRow("JOIN_CLUSTER ignored")
        << QByteArray(Msg(MessageType::JOIN_CLUSTER).u32("cluster", 7)) << nothing;
    QTest::newRow("USER_ADD ignored")
        << QByteArray(Msg(MessageType::USER_ADD).i32("user", 1)) << nothing;
    QTest::newRow("ADMIN_RADIOS ignored") << QByteArray(Msg(MessageType::ADMIN_RADIOS)) << nothing;
    QTest::newRow("Invalid ignored") << QByteArray(Msg(MessageType::Invalid)) << nothing;
    QTest::newRow("type 60 ignored") << QByteArray(Msg(60u)) << nothing;
}

void TestWorkerHandlers::handlers()
{
    QFETCH(QByteArray, packet);
    QFETCH(QStringList, expected);
    // Comparing whole lists also catches extra signals and a changed order.
    QCOMPARE(emissionsFor(packet), expected);
}

void TestWorkerHandlers::clusterListReplacesTheTeamList()
{
    QVERIFY(emissionsFor(
                Msg(MessageType::CLUSTER_LIST)
                    .shared("clusters", list({clusterRecord(7, "Red"), clusterRecord(9, "Blue")})))
                .contains("authenticationClusters()"));
    ClusterVector_t teams = _f->worker.clusters();
    // Exactly two: the teams known from the login or earlier rows must be gone, not added to.
    QCOMPARE(teams.size(), size_t(2));
    QCOMPARE(teams[1].id, 9);
    QCOMPARE(teams[1].name, std::string("Blue"));

    // Without "clusters" the earlier list stays.
    QVERIFY(emissionsFor(Msg(MessageType::CLUSTER_LIST)).contains("authenticationNoCluster()"));
    QCOMPARE(_f->worker.clusters().size(), size_t(2));
}

void TestWorkerHandlers::telemetryIsCounted()
{
    // Throws away counts from earlier tests, such as the table's telemetry of radio 42, which
    // would otherwise show up among the keys below.
    _f->worker.takeTraffic();
    // One second of slack, so that small differences in the clock reading cannot put lastRx before
    // it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QByteArray packets =
        Msg(MessageType::TELEMETRY).i32("radio", 7).str("data", std::string(300, 'x'));
    packets += Msg(MessageType::TELEMETRY).i32("radio", 7).str("data", std::string(700, 'y'));
    packets += Msg(MessageType::TELEMETRY).i32("radio", 8).str("data", "");
    QCOMPARE(emissionsFor(packets).size(), 3);

    const TrafficMap taken = _f->worker.takeTraffic();
    QCOMPARE(taken.keys(), (QList<int32_t>{7, 8}));
    // The packets of one radio are summed: 300 + 700 = 1000 bytes in 2 packets. Radio 8 sent empty
    // data, which counts as a packet of 0 bytes.
    QCOMPARE(taken[7].bytes, 1000u);
    QCOMPARE(taken[8].bytes, 0u);
    QCOMPARE(taken[7].packets, uint64_t(2));
    QCOMPARE(taken[8].packets, uint64_t(1));
    QVERIFY(taken[7].lastRx >= before);
    QVERIFY(taken[8].lastRx.isValid());
    // Every byte is handed over once.
    QVERIFY(_f->worker.takeTraffic().isEmpty());
}

void TestWorkerHandlers::radiosOutsideTheTeamAreBounded()
{
    const DebugCapture debug;
    const LogTail log(workerLogPath());
    // Makes radios 1 and 2 the team. Telemetry of other radios is still taken, but only for a
    // limited number of them.
    const QByteArray join = Msg(MessageType::CLUSTER_RADIOS).ints("radios", {1, 2}).i32("sec", 0);
    QCOMPARE(emissionsFor(join).size(), 1);
    _f->worker.takeTraffic();

    // The team's radios, then radios of another team, more than are taken.
    constexpr int32_t outside = TelemetryIntake::EXTRA_SERIAL_LIMIT + 100;
    QByteArray packets;
    for (int32_t serial : {1, 2})
        packets += Msg(MessageType::TELEMETRY).i32("radio", serial).str("data", "t");
    // Each packet has a serial of its own, so 100 of these radios lie beyond the limit and their
    // telemetry must be dropped.
    for (int32_t i = 0; i < outside; ++i)
        packets += Msg(MessageType::TELEMETRY).i32("radio", 5000 + i).str("data", "x");
    // A radio already taken still comes through after the limit.
    packets += Msg(MessageType::TELEMETRY).i32("radio", 5000).str("data", "y");
    // The team's own radios don't use up the limit, so radio 2 comes through even when it is
    // exhausted.
    packets += Msg(MessageType::TELEMETRY).i32("radio", 2).str("data", "z");
    const QStringList emitted = emissionsFor(packets);
    // Two team radios, the outside radios up to the limit, then the two repeats from radios 5000
    // and 2. With a limit of 1024 that is 1028.
    QCOMPARE(emitted.size(), 2 + TelemetryIntake::EXTRA_SERIAL_LIMIT + 2);
    QCOMPARE(emitted.constLast(), QStringLiteral("telemetry(2, \"z\")"));
    // Counts radios, not packets, so the two repeats add nothing: 1026 with the same limit.
    QCOMPARE(_f->worker.takeTraffic().size(), 2 + TelemetryIntake::EXTRA_SERIAL_LIMIT);

    // The log gets a single line for the whole overflow, however many radios are dropped.
    QCOMPARE(log.texts().size(), 1);
    QVERIFY(
        log.texts().constFirst().startsWith(QStringLiteral("Telemetry of more than 1024 radios")));
    // Drops are also reported one by one in the debug output, but that is capped too, so a flood
    // of foreign radios cannot flood the output.
    qsizetype dropLines = 0;
    for (const QString &line : debug.lines())
        dropLines += line.contains(QStringLiteral("Telemetry dropped for radio"));
    QCOMPARE(dropLines, qsizetype(TelemetryIntake::DROPPED_SERIAL_REPORT_LIMIT));

    // A new join takes radios outside the team again.
    QCOMPARE(emissionsFor(join).size(), 1);
    // Radio 9999 is outside the team and was not among those sent above, so it would be dropped if
    // the earlier radios still filled the limit.
    QCOMPARE(emissionsFor(Msg(MessageType::TELEMETRY).i32("radio", 9999).str("data", "n")).size(),
             1);
}

// A join must not lose or reset traffic counted before it and not yet taken. Radio 9 sends on both
// sides of the second join to show that its counts continue.
void TestWorkerHandlers::countsBeforeAJoinAreTakenAfterIt()
{
    const auto joinOf = [](std::vector<int32_t> radios) {
        return Msg(MessageType::CLUSTER_RADIOS).ints("radios", radios).i32("sec", 0);
    };
    const auto telemetry = [](int32_t serial, const std::string &data) {
        return Msg(MessageType::TELEMETRY).i32("radio", serial).str("data", data);
    };
    QCOMPARE(emissionsFor(joinOf({1})).size(), 1);
    // From here until the check at the end nothing is taken, so both joins' counts pile up in one
    // map.
    _f->worker.takeTraffic();
    // Radio 9 is outside the team, radio 1 in it; then a join of another team.
    QCOMPARE(emissionsFor(QByteArray(telemetry(1, "abc")) + telemetry(9, "de")).size(), 2);
    // Radio 1 leaves the team with 3 bytes still uncollected.
    QCOMPARE(emissionsFor(joinOf({2})).size(), 1);
    QCOMPARE(emissionsFor(QByteArray(telemetry(9, "f")) + telemetry(2, "gh")).size(), 2);

    const TrafficMap taken = _f->worker.takeTraffic();
    // Radio 1 keeps its entry although it is no longer in the team.
    QCOMPARE(taken.keys(), (QList<int32_t>{1, 2, 9}));
    QCOMPARE(taken[1].bytes, 3u);
    QCOMPARE(taken[2].bytes, 2u);
    // 2 bytes from "de" before the join and 1 from "f" after it, in 2 packets.
    QCOMPARE(taken[9].bytes, 3u);
    QCOMPARE(taken[9].packets, uint64_t(2));
    QVERIFY(_f->worker.takeTraffic().isEmpty());
}

QTEST_GUILESS_MAIN(TestWorkerHandlers)
#include "tst_workerhandlers.moc"
