/*
 * Pins down the byte format of Message: fixed packets in hex, packed sizes, round trips of every
 * field kind, and the bodies that unpack must accept or refuse. A packet is a 12-byte header, a
 * CRC over all that follows it, a type, field records and 0xff padding to a multiple of 4. Some
 * tests go through Message::pack, while others build bodies by hand with body() and fieldRecord(),
 * which can produce records that pack would not. Packets reach unpack without their header, so its
 * magic and length play no part here. Tests of rejected data also compare the debug lines.
 */
#include "Crc32.h"
#include "Message.h"
#include "MessageType.h"
#include "ProtocolLines.h"

#include <QtTest>

#include <limits>

using namespace kv;
using namespace kv::test;

namespace {

// Copies the bytes into the QByteArray, so the result outlives the PackedMessage that owns them.
QByteArray packed(const Message &message)
{
    const PackedMessage packet = message.pack();
    return QByteArray(reinterpret_cast<const char *>(packet.data.get()), int(packet.size));
}

const uint8_t *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uint8_t *>(data.constData());
}

// Most significant byte first, as lengths, type and CRC are on the wire: 0x1234 gives 00 00 12 34.
QByteArray be32(uint32_t value)
{
    const char out[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(out, 4);
}

// A packet body: CRC over everything after it, then typeAndFields.
QByteArray body(const QByteArray &typeAndFields)
{
    return be32(crc32(bytes(typeAndFields), size_t(typeAndFields.size()))) + typeAndFields;
}

// A record is kind, name length, value length, name, value, with 9 bytes before the name. Kind 2,
// name "n", value 12 34 gives 02 00000001 00000002 6e 1234. Nothing checks that the value fits the
// kind, which the malformed rows rely on.
QByteArray fieldRecord(uint8_t kind, const QByteArray &name, const QByteArray &value)
{
    return char(kind) + be32(uint32_t(name.size())) + be32(uint32_t(value.size())) + name + value;
}

bool unpackBody(Message &message, const QByteArray &packetBody)
{
    return message.unpack(bytes(packetBody), uint32_t(packetBody.size()));
}

// Unpacks a whole packet as the receiver does: everything after the 12-byte header.
bool unpackPacket(Message &message, const QByteArray &packet)
{
    return unpackBody(message, packet.mid(int(MSG_HEADER_SIZE)));
}

} // namespace

class tst_Message : public QObject
{
    Q_OBJECT

private slots:
    // Must run before the other slots: several compare captured debug lines, which would be
    // missing if the category were off.
    void initTestCase() { enableProtocolDebug(); }
    void crcCheckValue();
    void typeNames();
    void goldenPackets_data();
    void goldenPackets();
    void packedSizeMatchesPack();
    void roundTripEveryKind();
    void roundTripEmptyNamesAndValues();
    void absentFieldsGiveEmptyValues();
    void setReplacesAndSharedBytesAreShared();
    void flippedByteFailsCrc();
    void unpackBodies_data();
    void unpackBodies();
    void invalidInt32ListIsDropped();
};

void tst_Message::crcCheckValue()
{
    // 0xCBF43926 is the well-known check value of the common CRC-32 for these nine digits. An
    // empty input gives 0, even through a null pointer.
    const QByteArray check("123456789");
    QCOMPARE(crc32(bytes(check), size_t(check.size())), 0xCBF43926u);
    QCOMPARE(crc32(nullptr, 0), 0u);
}

void tst_Message::typeNames()
{
    QCOMPARE(messageTypeName(code(MessageType::Invalid)), "Invalid");
    QCOMPARE(messageTypeName(code(MessageType::FUCK_YOU)), "FUCK_YOU");
    QCOMPARE(messageTypeName(code(MessageType::TELEMETRY)), "TELEMETRY");
    QCOMPARE(messageTypeName(code(MessageType::ADMIN)), "ADMIN");
    QCOMPARE(messageTypeName(code(MessageType::ADMIN_CM_REMOVE)), "ADMIN_CM_REMOVE");
    // The count is the first value past the last type, so this and the largest uint32_t must give
    // an empty name and not index past the table.
    QCOMPARE(messageTypeName(MESSAGE_TYPE_COUNT), "");
    QCOMPARE(messageTypeName(std::numeric_limits<uint32_t>::max()), "");
}

void tst_Message::goldenPackets_data()
{
    QTest::addColumn<MessagePtr>("message");
    QTest::addColumn<QByteArray>("expected");

    // The smallest packet: 12 header bytes, 4 of CRC and 4 of type make 0x14, or 20, and no
    // padding is needed.
    QTest::newRow("KEEPALIVE without fields")
        << MessagePtr::create(code(MessageType::KEEPALIVE))
        << QByteArray::fromHex("7e4b564d53474024000000143228474a00000018");

    // The record takes 9 + 1 + 1 = 11 bytes, so 20 + 11 = 31 is padded with one ff to 32, the 0x20
    // in the header.
    auto oneU8 = MessagePtr::create(1);
    oneU8->setU8("a", 0x2a);
    QTest::newRow("one U8 and a padding byte")
        << oneU8
        << QByteArray::fromHex("7e4b564d5347402400000020d5e23bf600000001010000000100000001612aff");

    // Both values are the bytes ff fe; only the kind, 0x02 or 0x20, tells them apart. The U16
    // record comes first although the I16 was set first.
    auto sixteenBit = MessagePtr::create(3);
    sixteenBit->setI16("i", -2);
    sixteenBit->setU16("u", 65534);
    QTest::newRow("I16 -2 and U16 65534")
        << sixteenBit
        << QByteArray::fromHex("7e4b564d534740240000002c94ff0bee0000000302000000010000000275fff"
                               "e20000000010000000269fffe");

    // Lengths in the record are big-endian as everywhere, but the list's elements are not: 1 is
    // written as 01 00 00 00.
    auto list = MessagePtr::create(17);
    list->setI32List("l", {1, 2});
    QTest::newRow("I32List 1, 2 little-endian")
        << list
        << QByteArray::fromHex("7e4b564d53474024000000280624a060000000113100000001000000086c010"
                               "0000002000000ffff");

    // Set out of wire order: kinds go U8 .. I32, String, I32List, SharedBytes, Blob,
    // names in bytewise order within a kind.
    auto order = MessagePtr::create(5);
    // The order by kind is not numeric: on the wire it is 01, 30, 40, 31, 52, 50. "B" (0x42) comes
    // before "a" (0x61) because names compare as bytes. The records add 85 bytes to 20, so 105 is
    // padded to 108.
    order->setBlob("z", "\x00\x01", 2);
    order->setSharedBytes("s", std::make_shared<std::vector<uint8_t>>(1, 9));
    order->setI32List("x", {5});
    order->setString("b", "hi");
    order->setI32("c", -3);
    order->setU8("a", 2);
    order->setU8("B", 1);
    QTest::newRow("field order across kinds and names")
        << order
        << QByteArray::fromHex(
               "7e4b564d534740240000006c30efe631000000050100000001000000014201010000000100000001"
               "610230000000010000000463fffffffd40000000010000000262686931000000010000000478050"
               "0000052000000010000000173095000000001000000027a0001ffffff");
}

void tst_Message::goldenPackets()
{
    QFETCH(MessagePtr, message);
    QFETCH(QByteArray, expected);

    QCOMPARE(packed(*message).toHex(), expected.toHex());

    Message decoded;
    QVERIFY(unpackPacket(decoded, expected));
    QCOMPARE(decoded.type(), message->type());
    // Packing the decoded message again shows that each field kept its kind and that the padding
    // was not taken for a field.
    QCOMPARE(packed(decoded).toHex(), expected.toHex());
}

void tst_Message::packedSizeMatchesPack()
{
    Message message(code(MessageType::TELEMETRY));
    QCOMPARE(message.packedSize(), 20u);
    // Eight lengths meet each remainder by 4 twice. Length 3 gives 20 + 9 + 4 + 3 = 36, already a
    // multiple of 4, while length 4 gives 37 and pads to 40. Setting "data" again replaces it, so
    // sizes do not add up from round to round.
    for (uint32_t length = 0; length < 8; ++length) {
        message.setString("data", std::string(length, 'x'));
        const uint32_t unpadded = 20 + 9 + 4 + length;
        QCOMPARE(message.packedSize(), (unpadded + 3) / 4 * 4);
        QCOMPARE(message.pack().size, message.packedSize());
    }
}

void tst_Message::roundTripEveryKind()
{
    const uint8_t blob[] = {0, 0xff, 0x80, 0x7f};
    Message message(code(MessageType::CLUSTER_USERS));
    // Ten kinds share the name "v", which must not collide, because fields are looked up by kind
    // and name together.
    message.setU8("v", 0xff);
    message.setU16("v", 0xfedc);
    message.setU32("v", 0xfedcba98);
    message.setI8("v", -128);
    message.setI16("v", -32768);
    message.setI32("v", std::numeric_limits<int32_t>::min());
    // The explicit length keeps the inner nul, and 0xff is never valid in UTF-8, so the string
    // must travel as raw bytes.
    message.setString("v", std::string("a\0b\xff", 4));
    message.setBlob("v", blob, sizeof blob);
    message.setI32List("v", {-1, 0, std::numeric_limits<int32_t>::max()});
    message.setSharedBytes("v", std::make_shared<std::vector<uint8_t>>(300, 0xab));
    message.setI8("w", 127);

    Message decoded;
    QVERIFY(unpackPacket(decoded, packed(message)));
    QCOMPARE(decoded.type(), code(MessageType::CLUSTER_USERS));
    QCOMPARE(decoded.getU8("v"), uint8_t(0xff));
    QCOMPARE(decoded.getU16("v"), uint16_t(0xfedc));
    QCOMPARE(decoded.getU32("v"), 0xfedcba98u);
    QCOMPARE(decoded.getI8("v"), int8_t(-128));
    QCOMPARE(decoded.getI8("w"), int8_t(127));
    QCOMPARE(decoded.getI16("v"), int16_t(-32768));
    QCOMPARE(decoded.getI32("v"), std::numeric_limits<int32_t>::min());
    QCOMPARE(decoded.getString("v"), std::string("a\0b\xff", 4));
    const BlobView view = decoded.getBlob("v");
    QCOMPARE(view.length, uint32_t(sizeof blob));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(view.data), int(view.length)),
             QByteArray(reinterpret_cast<const char *>(blob), sizeof blob));
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE(decoded.getI32List("v"), (Int32List_t{-1, 0, std::numeric_limits<int32_t>::max()}));
    QVERIFY(decoded.getSharedBytes("v"));
    QCOMPARE(*decoded.getSharedBytes("v"), std::vector<uint8_t>(300, 0xab));
}

void tst_Message::roundTripEmptyNamesAndValues()
{
    Message message(7);
    message.setString("", "");
    message.setBlob("", nullptr, 0);
    message.setI32List("", {});
    message.setSharedBytes("", std::make_shared<std::vector<uint8_t>>());
    // A null pointer is packed as a record of length 0, so it comes back as a non-null pointer to
    // an empty vector, as checked below.
    message.setSharedBytes("null", nullptr);
    message.setU32("", 1);

    Message decoded;
    QVERIFY(unpackPacket(decoded, packed(message)));
    QVERIFY(decoded.hasString(""));
    QVERIFY(decoded.hasBlob(""));
    QCOMPARE(decoded.getBlob("").length, 0u);
    QVERIFY(decoded.hasI32List(""));
    QVERIFY(decoded.hasSharedBytes(""));
    QVERIFY(decoded.getSharedBytes("")->empty());
    QVERIFY(decoded.getSharedBytes("null")->empty());
    QCOMPARE(decoded.getU32(""), 1u);
}

void tst_Message::absentFieldsGiveEmptyValues()
{
    Message message(code(MessageType::ACK));
    // The value is 0 on purpose: getI32 would also give 0 for a missing field, so only hasI32 can
    // tell the two apart.
    message.setI32("x", 0);
    QVERIFY(message.hasI32("x"));
    QVERIFY(!message.hasU32("x"));
    QCOMPARE(message.getU32("x"), 0u);
    QCOMPARE(message.getI8("x"), int8_t(0));
    QCOMPARE(message.getString("x"), std::string());
    QVERIFY(message.getI32List("x").empty());
    // Absent shared bytes are a null pointer, unlike present but empty ones, so callers have to
    // test before they dereference.
    QVERIFY(!message.getSharedBytes("x"));
    QVERIFY(!message.getBlob("x").data);
    QCOMPARE(message.getBlob("x").length, 0u);
    QCOMPARE(Message().type(), 0u);
}

void tst_Message::setReplacesAndSharedBytesAreShared()
{
    Message message;
    message.setString("1", "first");
    message.setString("1", std::string("second"));
    QCOMPARE(message.getString("1"), std::string("second"));

    uint8_t source[] = {1, 2, 3};
    message.setBlob("1", source, sizeof source);
    // Changing the source afterwards shows that setBlob took a copy. The string "1" set earlier
    // must survive too, being of another kind.
    source[0] = 9;
    QCOMPARE(message.getBlob("1").data[0], uint8_t(1));
    QCOMPARE(message.getString("1"), std::string("second"));

    const auto shared = std::make_shared<std::vector<uint8_t>>(3, 1);
    message.setSharedBytes("s", shared);
    // The same vector comes back, not a copy, so a change made through any holder is seen by all
    // of them.
    QCOMPARE(message.getSharedBytes("s").get(), shared.get());
}

void tst_Message::flippedByteFailsCrc()
{
    Message message(code(MessageType::TELEMETRY));
    message.setI32("radio", 12);
    message.setString("data", "abcdef"); // leaves three padding bytes
    const QByteArray packet = packed(message);
    QCOMPARE(packet.right(3), QByteArray(3, char(0xff)));

    // Offset 16 is the first byte the CRC covers: 12 header bytes and the 4 bytes of the CRC
    // itself come before it. The packet is 20 + 18 + 19 = 57 bytes padded to 60, so the loop also
    // damages the three padding bytes.
    for (int offset = 16; offset < packet.size(); ++offset) {
        for (const char mask : {char(0x01), char(0x80)}) {
            QByteArray damaged = packet;
            damaged[offset] = char(damaged[offset] ^ mask);
            // A new capture for each flip, so the comparison below sees the lines of this one
            // unpack only.
            const DebugCapture debug;
            Message decoded;
            QVERIFY2(!unpackPacket(decoded, damaged), qPrintable(QString::number(offset)));
            QCOMPARE(protocolLines(debug), QStringList{"CRC error"});
        }
    }
}

void tst_Message::unpackBodies_data()
{
    // In each row u16 is the value expected in field "n", and 0 means that the field must be
    // absent. Accepted bodies must carry type 9, which unpackBodies checks.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("u16");

    const QByteArray type = be32(9);
    const QByteArray u16 = fieldRecord(2, "n", QByteArray::fromHex("1234"));
    const QByteArray unknown = fieldRecord(7, "n", "ignored");

    // Four zero bytes carry a matching CRC, because the CRC of nothing is 0, so only a check for
    // the missing type can refuse that body.
    for (int length = 0; length < 8; ++length)
        QTest::addRow("body of %d bytes", length) << QByteArray(length, '\0') << false << 0;
    QTest::newRow("CRC and type only") << body(type) << true << 0;
    QTest::newRow("one field, no padding") << body(type + u16) << true << 0x1234;
    // The kind byte ff ends the fields. The bytes after it would be a broken record, so the body
    // is accepted only if they are not parsed.
    QTest::newRow("padding ends the fields")
        << body(type + u16 + QByteArray::fromHex("ff0000000400")) << true << 0x1234;
    // The record of unknown kind 7 is stepped over by its two lengths, and the field behind it
    // must still be found.
    QTest::newRow("unknown kind skipped") << body(type + unknown + u16) << true << 0x1234;
    QTest::newRow("later duplicate wins")
        << body(type + fieldRecord(2, "n", QByteArray::fromHex("0001")) + u16) << true << 0x1234;
    QTest::newRow("wider value reads its first bytes")
        << body(type + fieldRecord(2, "n", QByteArray::fromHex("12345678"))) << true << 0x1234;
    QTest::newRow("kind byte only") << body(type + char(2)) << false << 0;
    // The first 4 bytes hold the kind and three of the four name length bytes; the next row stops
    // one byte short in the value length.
    QTest::newRow("name length cut short") << body(type + u16.left(4)) << false << 0;
    QTest::newRow("value length cut short") << body(type + u16.left(8)) << false << 0;
    QTest::newRow("name past the end")
        << body(type + char(2) + be32(0xffffffff) + be32(0)) << false << 0;
    QTest::newRow("value past the end") << body(type + u16.left(u16.size() - 1)) << false << 0;
    // Summed in 32 bits, 9 + 1 + 0xfffffffc wraps to 6, which would seem to fit the 14 bytes of
    // the record. The bounds check has to hold without that wrap.
    QTest::newRow("value length near 2^32")
        << body(type + char(64) + be32(1) + be32(0xfffffffc) + "n1234") << false << 0;

    // Fixed-width values shorter than their width are format errors.
    const struct
    {
        uint8_t kind;
        int width;
    } fixed[] = {{1, 1}, {16, 1}, {2, 2}, {32, 2}, {3, 4}, {48, 4}};
    // Each value is one byte too short, so it is empty for the one-byte kinds. The good field
    // after it shows that the whole body is refused, not just the short record.
    for (const auto &field : fixed) {
        QTest::addRow("kind %d with V %d", field.kind, field.width - 1)
            << body(type + fieldRecord(field.kind, "v", QByteArray(field.width - 1, '\x7f')) + u16)
            << false << 0;
    }
}

void tst_Message::unpackBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(int, u16);

    // An exact-size heap copy lets the address sanitizer catch any read past the body.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size_t(body.size())]);
    std::memcpy(exact.get(), body.constData(), size_t(body.size()));
    Message message;
    QCOMPARE(message.unpack(exact.get(), uint32_t(body.size())), accepted);
    if (accepted) {
        QCOMPARE(message.type(), 9u);
        QCOMPARE(message.hasU16("n"), u16 != 0);
        QCOMPARE(int(message.getU16("n")), u16);
    }
}

void tst_Message::invalidInt32ListIsDropped()
{
    const DebugCapture debug;
    Message message;
    // Six bytes are not a whole number of 4-byte elements. Unlike a short fixed-width value, this
    // costs only the one field: unpack still succeeds and the next list is read.
    QVERIFY(unpackBody(message, body(be32(1) + fieldRecord(49, "bad", QByteArray(6, '\1')) +
                                     fieldRecord(49, "good", QByteArray::fromHex("ffffffff")))));
    QVERIFY(!message.hasI32List("bad"));
    QCOMPARE(message.getI32List("good"), Int32List_t{-1});
    QCOMPARE(protocolLines(debug), QStringList{"Invalid datalen unpacking int32 list"});
}

QTEST_APPLESS_MAIN(tst_Message)
#include "tst_message.moc"
