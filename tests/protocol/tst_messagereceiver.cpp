/*
 * Feeds MessageReceiver from a MemoryByteSource and checks what each receive() step returns, which
 * handler calls it makes and which error text or debug line it leaves. A Connection ties the three
 * parts together: tests append bytes to its source, step its receiver and read the results from
 * its recorder. The cases cover packets split over many reads or packed into one, bad headers,
 * lengths and CRCs, lost connections, and types without a handler. After a bad packet, the tests
 * expect the next good one to come through on the same stream.
 */
#include "MemoryByteSource.h"
#include "MessageReceiver.h"
#include "ProtocolLines.h"

#include <QtTest>

using namespace kv;
using namespace kv::test;

namespace {

std::vector<uint8_t> packed(const Message &message)
{
    const PackedMessage packet = message.pack();
    return std::vector<uint8_t>(packet.data.get(), packet.data.get() + packet.size);
}

// Fields are "radio" with 18 bytes and "data" with 13 plus its text, so the packet is 51 bytes
// plus the text, rounded up to a multiple of 4.
std::vector<uint8_t> telemetry(int32_t radio, const std::string &data)
{
    Message message(code(MessageType::TELEMETRY));
    message.setI32("radio", radio);
    message.setString("data", data);
    return packed(message);
}

// Builds only the magic and a big-endian length. Since no body comes with it, a test can claim
// lengths that pack would not produce.
std::vector<uint8_t> header(uint32_t length)
{
    std::vector<uint8_t> bytes(MSG_HEADER_ID, MSG_HEADER_ID + sizeof MSG_HEADER_ID);
    for (const int shift : {24, 16, 8, 0})
        bytes.push_back(uint8_t(length >> shift));
    return bytes;
}

// Collects what the handlers receive.
class Recorder
{
public:
    void onTelemetry(const Message &message)
    {
        // Both vectors grow together, so the same index in radios and data belongs to the same
        // message.
        radios.push_back(message.getI32("radio"));
        data.push_back(message.getString("data"));
    }
    void onOther(const Message &message) { others.push_back(message.type()); }

    std::vector<int32_t> radios;
    std::vector<std::string> data;
    std::vector<uint32_t> others;
};

// A receiver over an in-memory stream, recording what its TELEMETRY handler gets.
struct Connection
{
    // The receiver is built over the source, so source has to stay declared before receiver:
    // members are constructed in the order of declaration and destroyed in reverse.
    explicit Connection(uint32_t maxRead = 1460) : source(maxRead), receiver(source)
    {
        receiver.setHandler(code(MessageType::TELEMETRY), &recorder, &Recorder::onTelemetry);
    }

    void append(const std::vector<uint8_t> &bytes) { source.append(bytes.data(), bytes.size()); }
    ReceiveResult receive() { return receiver.receive(); }
    // Steps until a packet or an error comes out, or until the bytes so far
    // are used up without one.
    ReceiveResult receiveWhole()
    {
        // The bound turns a receiver that makes no progress into a failed comparison instead of a
        // hang. The largest packet needs far fewer steps: 65536 bytes at 1460 per read are 45
        // reads.
        for (int step = 0; step < 100000; ++step) {
            const ReceiveResult result = receive();
            if (result != ReceiveResult::Incomplete ||
                (source.available() == 0 && !receiver.hasBufferedPacket()))
                return result;
        }
        return ReceiveResult::Incomplete;
    }

    Recorder recorder;
    MemoryByteSource source;
    MessageReceiver receiver;
};

} // namespace

// Lets the enum be a column type for addColumn and QFETCH in lengthRules. The macro has to stand
// outside any namespace and before its first use.
Q_DECLARE_METATYPE(kv::ReceiveResult)

class tst_MessageReceiver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { enableProtocolDebug(); }
    void dispatchesToItsHandler();
    void headerOneBytePerRead();
    void bodyAcrossReads();
    void twoPacketsInOneSegment();
    void packetsCutFromOneRead();
    void lengthRules_data();
    void lengthRules();
    void badMagicThenGoodHeader_data();
    void badMagicThenGoodHeader();
    void badCrcThenGoodPacket();
    void peerClosesMidBody();
    void readErrors();
    void typesWithoutHandlers();
    void handlerSlotsOutOfRangeOrCleared();
};

void tst_MessageReceiver::dispatchesToItsHandler()
{
    Connection c;
    c.append(telemetry(42, "payload"));
    const DebugCapture debug;
    // The packet is 60 bytes, under the default 1460 per read, so a single step reads and
    // dispatches it.
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.radios, std::vector<int32_t>{42});
    QCOMPARE(c.recorder.data, std::vector<std::string>{"payload"});
    QCOMPARE(protocolLines(debug), QStringList{"TELEMETRY"});
    // The source is drained but still open, so the read would block. That is not an error, and the
    // error text stays empty.
    QCOMPARE(c.receive(), ReceiveResult::Incomplete);
    QVERIFY(c.receiver.errorText().empty());
}

void tst_MessageReceiver::headerOneBytePerRead()
{
    Connection c;
    const std::vector<uint8_t> packet = telemetry(7, "x");
    // Feeds 11 of the 12 header bytes. The receiver has to keep the partial header across steps,
    // including those that read nothing.
    for (uint32_t i = 0; i + 1 < MSG_HEADER_SIZE; ++i) {
        c.source.append(&packet[i], 1);
        QCOMPARE(c.receive(), ReceiveResult::Incomplete);
        QCOMPARE(c.receive(), ReceiveResult::Incomplete); // nothing new: would block
    }
    // Starts at index 11, so the last header byte arrives together with the whole body.
    c.source.append(&packet[MSG_HEADER_SIZE - 1], packet.size() - (MSG_HEADER_SIZE - 1));
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.radios, std::vector<int32_t>{7});
}

void tst_MessageReceiver::bodyAcrossReads()
{
    // At 5 bytes per read the header ends inside the third read, so that read also brings the
    // first body bytes. The packet is 152 bytes, of which 40 come now and 112 later.
    Connection c(5);
    const std::vector<uint8_t> packet = telemetry(3, std::string(100, 'd'));
    c.source.append(packet.data(), 40);
    QCOMPARE(c.receiveWhole(), ReceiveResult::Incomplete); // 40 bytes in 5-byte reads
    QCOMPARE(c.source.available(), size_t(0));
    QVERIFY(c.recorder.radios.empty());
    c.source.append(packet.data() + 40, packet.size() - 40);
    QCOMPARE(c.receiveWhole(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.data, std::vector<std::string>{std::string(100, 'd')});
}

void tst_MessageReceiver::twoPacketsInOneSegment()
{
    Connection c;
    std::vector<uint8_t> segment = telemetry(1, "first");
    const std::vector<uint8_t> second = telemetry(2, "second");
    segment.insert(segment.end(), second.begin(), second.end());
    // The two packets are 56 and 60 bytes, so all 116 fit in one read.
    c.append(segment);

    // One read takes both; the second is cut from the buffer.
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.radios, std::vector<int32_t>{1});
    QCOMPARE(c.source.available(), size_t(0));
    // This second packet no longer shows in the source, so a caller that waits for new input has
    // to ask hasBufferedPacket() first, or the packet would sit there unseen.
    QVERIFY(c.receiver.hasBufferedPacket());
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.radios, (std::vector<int32_t>{1, 2}));
    QVERIFY(!c.receiver.hasBufferedPacket());
    QCOMPARE(c.receive(), ReceiveResult::Incomplete);
}

void tst_MessageReceiver::packetsCutFromOneRead()
{
    // More than one read's worth, ending in half a packet: every whole packet
    // comes out in order, one per step, and a step reads only when no whole
    // packet is buffered.
    Connection c(MessageReceiver::READ_SIZE);
    std::vector<uint8_t> stream;
    constexpr int32_t COUNT = 2000;
    for (int32_t radio = 0; radio < COUNT; ++radio) {
        // Text lengths cycle from 0 to 49, so packet sizes vary and the ends of reads fall at
        // different places within packets.
        const std::vector<uint8_t> packet = telemetry(radio, std::string(size_t(radio % 50), 'p'));
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    const std::vector<uint8_t> last = telemetry(COUNT, "last");
    stream.insert(stream.end(), last.begin(), last.end() - 5);
    QVERIFY(stream.size() > MessageReceiver::READ_SIZE);
    c.append(stream);

    // The count compared below is the stream size divided by READ_SIZE, rounded up. The loop stops
    // at the last whole packet, so the two agree only if the stream's final read also brings the
    // end of such a packet; mind this when changing COUNT or the sizes.
    int reads = 0;
    for (int step = 0; step < 2 * COUNT && c.recorder.radios.size() < size_t(COUNT); ++step) {
        const size_t before = c.source.available();
        const bool buffered = c.receiver.hasBufferedPacket();
        QCOMPARE(c.receive(), ReceiveResult::Dispatched);
        // The source must shrink when no whole packet was buffered before the step, and must stay
        // untouched when one was.
        QCOMPARE(c.source.available() != before, !buffered);
        reads += buffered ? 0 : 1;
    }
    QCOMPARE(c.recorder.radios.size(), size_t(COUNT));
    for (int32_t radio = 0; radio < COUNT; ++radio) {
        QCOMPARE(c.recorder.radios[size_t(radio)], radio);
        QCOMPARE(c.recorder.data[size_t(radio)].size(), size_t(radio % 50));
    }
    // Each read took all it could.
    QCOMPARE(size_t(reads),
             (stream.size() + MessageReceiver::READ_SIZE - 1) / MessageReceiver::READ_SIZE);
    QVERIFY(!c.receiver.hasBufferedPacket());
    QCOMPARE(c.receive(), ReceiveResult::Incomplete);
    // The 5 missing bytes complete the packet whose start has been waiting in the buffer since the
    // last read.
    c.append(std::vector<uint8_t>(last.end() - 5, last.end()));
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.radios.back(), COUNT);
}

void tst_MessageReceiver::lengthRules_data()
{
    QTest::addColumn<uint32_t>("length");
    QTest::addColumn<ReceiveResult>("result");
    QTest::addColumn<QString>("errorText");

    // Zero has a text of its own although it is also below 20. The limits are inclusive: 20 and
    // 65536 pass, 19 and 65537 do not.
    QTest::newRow("0") << 0u << ReceiveResult::BadLength << "rxLen is 0";
    QTest::newRow("12") << 12u << ReceiveResult::BadLength << "rxLen < 20";
    QTest::newRow("19") << 19u << ReceiveResult::BadLength << "rxLen < 20";
    QTest::newRow("20") << 20u << ReceiveResult::Dispatched << "";
    QTest::newRow("65536") << 65536u << ReceiveResult::Dispatched << "";
    QTest::newRow("65537") << 65537u << ReceiveResult::BadLength << "rxLen > max";
    QTest::newRow("2^32-1") << 0xffffffffu << ReceiveResult::BadLength << "rxLen > max";
}

void tst_MessageReceiver::lengthRules()
{
    QFETCH(uint32_t, length);
    QFETCH(ReceiveResult, result);
    QFETCH(QString, errorText);

    Connection c;
    c.receiver.setHandler(code(MessageType::KEEPALIVE), &c.recorder, &Recorder::onOther);
    std::vector<uint8_t> packet = header(length);
    if (result == ReceiveResult::Dispatched) {
        Message message(code(MessageType::KEEPALIVE));
        if (length > MSG_MIN_SIZE) { // one Blob record "b" fills the packet exactly
            // The packet has 20 bytes before its fields and the record has 9 plus 1 for the name,
            // hence 30. For 65536 the blob is 65506 bytes, and no padding is added because the
            // total is a multiple of 4.
            const std::vector<uint8_t> fill(length - 30);
            message.setBlob("b", fill.data(), uint32_t(fill.size()));
        }
        packet = packed(message);
        QCOMPARE(packet.size(), size_t(length));
    }
    c.append(packet);
    // For a bad length this packet follows the 12 header bytes directly, so the receiver must drop
    // just the header and not skip the length it claims.
    c.append(packed(Message(code(MessageType::KEEPALIVE))));

    // The 65536-byte packet takes many reads, so a single receive() would not be enough here.
    QCOMPARE(c.receiveWhole(), result);
    QCOMPARE(QString::fromStdString(c.receiver.errorText()), errorText);
    // The receiver reads a new header next, whatever happened.
    QCOMPARE(c.receiveWhole(), ReceiveResult::Dispatched);
    // The good packet at the end always counts once; the first adds another only if its length was
    // accepted.
    QCOMPARE(c.recorder.others.size(), result == ReceiveResult::Dispatched ? 2u : 1u);
}

void tst_MessageReceiver::badMagicThenGoodHeader_data()
{
    QTest::addColumn<int>("offset");
    for (int offset = 0; offset < 8; ++offset)
        QTest::addRow("byte %d", offset) << offset;
}

void tst_MessageReceiver::badMagicThenGoodHeader()
{
    QFETCH(int, offset);

    Connection c;
    // The header claims 32 bytes but no body follows. The next packet is found only if exactly 12
    // bytes are dropped.
    std::vector<uint8_t> bad = header(32);
    // Flipping one bit in each magic byte in turn shows that all eight are compared.
    bad[size_t(offset)] ^= 0x20;
    c.append(bad);
    c.append(telemetry(5, "ok"));

    QCOMPARE(c.receive(), ReceiveResult::BadMagic);
    QCOMPARE(c.receiver.errorText(), std::string("Could not cmp MSG_HEADER_ID"));
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.radios, std::vector<int32_t>{5});
}

void tst_MessageReceiver::badCrcThenGoodPacket()
{
    Connection c;
    std::vector<uint8_t> bad = telemetry(1, "bad");
    // The last byte is padding here, as the packet is 54 bytes padded to 56, and the CRC covers
    // it. The header is intact, so the receiver knows where the bad packet ends and can go on
    // behind it.
    bad.back() ^= 0x01;
    c.append(bad);
    c.append(telemetry(2, "good"));

    const DebugCapture debug;
    QCOMPARE(c.receive(), ReceiveResult::UnpackFailed);
    QCOMPARE(protocolLines(debug), QStringList{"CRC error"});
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.recorder.radios, std::vector<int32_t>{2});
    QVERIFY(c.receiver.errorText().empty());
}

void tst_MessageReceiver::peerClosesMidBody()
{
    const std::vector<uint8_t> packet = telemetry(9, "cut off");
    Connection c;
    // Leaves out the last 3 of 60 bytes, so the header is complete and the body is not.
    c.source.append(packet.data(), packet.size() - 3);
    QCOMPARE(c.receive(), ReceiveResult::Incomplete);
    c.source.close();
    // The source's read now returns 0. The partial packet must not reach the handler.
    QCOMPARE(c.receive(), ReceiveResult::ConnectionLost);
    QVERIFY(c.recorder.radios.empty());

    // A new connection starts from its first byte.
    Connection next;
    next.append(packet);
    QCOMPARE(next.receive(), ReceiveResult::Dispatched);
    QCOMPARE(next.recorder.radios, std::vector<int32_t>{9});
}

void tst_MessageReceiver::readErrors()
{
    const std::vector<uint8_t> packet = telemetry(1, "");
    Connection failing;
    failing.source.append(packet.data(), 5);
    QCOMPARE(failing.receive(), ReceiveResult::Incomplete);
    failing.source.fail();
    QCOMPARE(failing.receive(), ReceiveResult::ConnectionLost);

    Connection failingInBody;
    failingInBody.source.append(packet.data(), 14);
    // The error is set before the first step, yet the source hands out its 14 bytes first: the
    // full header and 2 body bytes. The first step is therefore Incomplete, and only the next read
    // fails.
    failingInBody.source.fail();
    QCOMPARE(failingInBody.receive(), ReceiveResult::Incomplete);
    QCOMPARE(failingInBody.receive(), ReceiveResult::ConnectionLost);

    Connection closed;
    // With nothing appended, the very first read returns 0.
    closed.source.close();
    QCOMPARE(closed.receive(), ReceiveResult::ConnectionLost);
}

void tst_MessageReceiver::typesWithoutHandlers()
{
    Connection c;
    c.receiver.setHandler(code(MessageType::ACK), &c.recorder, &Recorder::onOther);

    const DebugCapture debug;
    // Dispatched means that a packet was unpacked, not that a handler ran. Types 44 and 0xffffffff
    // have no name and leave no debug line; 43 is logged without a handler, and only type 1
    // reaches the recorder.
    for (const uint32_t type : {43u, 44u, 0xffffffffu, 1u}) {
        c.append(packed(Message(type)));
        QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    }
    QCOMPARE(c.recorder.others, std::vector<uint32_t>{1});
    QCOMPARE(protocolLines(debug), (QStringList{"ADMIN_CM_REMOVE", "ACK"}));
}

void tst_MessageReceiver::handlerSlotsOutOfRangeOrCleared()
{
    Connection c;
    // The count is one past the last slot, so this registration must be ignored and not write
    // beyond the table; a packet of that type then reaches nobody.
    c.receiver.setHandler(MESSAGE_TYPE_COUNT, &c.recorder, &Recorder::onOther);
    c.receiver.setHandler(code(MessageType::GOODBYE), &c.recorder, &Recorder::onOther);
    // A null object clears the slot filled just above; otherwise the GOODBYE packet below would be
    // recorded.
    c.receiver.setHandler(code(MessageType::GOODBYE), static_cast<Recorder *>(nullptr),
                          &Recorder::onOther);

    c.append(packed(Message(MESSAGE_TYPE_COUNT)));
    c.append(packed(Message(code(MessageType::GOODBYE))));
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QCOMPARE(c.receive(), ReceiveResult::Dispatched);
    QVERIFY(c.recorder.others.empty());
}

// No application object is needed, because all bytes come from memory and neither a socket nor an
// event loop takes part.
QTEST_APPLESS_MAIN(tst_MessageReceiver)
#include "tst_messagereceiver.moc"
