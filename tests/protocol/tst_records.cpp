/*
 * Checks the decoders of team, member and user records against byte strings built by hand. The
 * builders lay out a tag, little-endian lengths, fixed fields and then the strings. The tests cut,
 * bend or join these bytes and compare the decoded fields with what went in, and for bad input
 * also the debug lines. A list decode is expected to keep the records ahead of the first bad one.
 * The _data slots feed the slots of the same name, and their debug column holds the exact lines in
 * order. The last test pins metatype names and their registration order.
 */
#include "ProtocolLines.h"
#include "Records.h"

#include <QtTest>

using namespace kv;
using namespace kv::test;

namespace {

// A list decoder prints this after the line of the failing record, if there is one, and still
// returns the records decoded before it.
const QString LIST_FAILED = QStringLiteral("Failed to unserialize vector data.");

// Shifting puts the low byte first whatever the byte order of the host: 20 becomes 14 00 00 00.
QByteArray le32(uint32_t value)
{
    const char out[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    return QByteArray(out, 4);
}

// totalDelta moves the total length field away from the record's real size.
QByteArray clusterRecord(int32_t id, const QByteArray &name, int totalDelta = 0)
{
    // The fixed part is 16 bytes: tag, total length, name length and id, four bytes each. The
    // total counts the whole record, tag included, so "Team" gives 16 + 4 = 20.
    return QByteArray("CL$T") + le32(uint32_t(16 + name.size() + totalDelta)) +
           le32(uint32_t(name.size())) + le32(uint32_t(id)) + name;
}

// Takes the lengths as given, so that a test can claim sizes that differ from the bytes it
// appends.
QByteArray clusterUserHead(uint32_t total, uint32_t nameLength, uint32_t emailLength,
                           int32_t userId)
{
    // Nine 4-byte fields make up the 36 bytes of the fixed part. The constants differ from one
    // another, so that two swapped fields show up in clusterUserFields.
    return QByteArray("CU$R") + le32(total) + le32(nameLength) + le32(emailLength) +
           le32(uint32_t(-5)) + le32(6) + le32(uint32_t(userId)) + le32(2) + le32(1);
}

QByteArray clusterUserRecord(int32_t userId, const QByteArray &name, const QByteArray &email,
                             int totalDelta = 0)
{
    // 36 is the size of what clusterUserHead returns. The strings follow without a separator, so
    // their two lengths are what tells them apart.
    return clusterUserHead(uint32_t(36 + name.size() + email.size() + totalDelta),
                           uint32_t(name.size()), uint32_t(email.size()), userId) +
           name + email;
}

QByteArray userHead(uint32_t total, uint32_t nameLength, uint32_t emailLength)
{
    // Five 4-byte fields and two single bytes make 22. The negative id shows whether the decoder
    // keeps the sign.
    return QByteArray("U$3R") + le32(total) + le32(nameLength) + le32(emailLength) +
           le32(uint32_t(-77)) + char(1) + char(0x5a);
}

QByteArray userRecord(const QByteArray &name, const QByteArray &email, int totalDelta = 0)
{
    return userHead(uint32_t(22 + name.size() + email.size() + totalDelta), uint32_t(name.size()),
                    uint32_t(email.size())) +
           name + email;
}

// An exact-size copy, so that the address sanitizer sees any read past the value.
SharedBytes_t shared(const QByteArray &bytes)
{
    return std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

// Reads one member of each record through a pointer to member, so that a single QCOMPARE checks
// the length, order and values of a list.
template <class Record, class Field>
QList<int32_t> fieldsOf(const std::vector<Record> &records, Field field)
{
    QList<int32_t> values;
    for (const Record &record : records)
        values << record.*field;
    return values;
}

} // namespace

class tst_Records : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the setting is made before the first
    // DebugCapture.
    void initTestCase() { enableProtocolDebug(); }
    void readerStopsAtItsEnd();
    void clusterGolden();
    void clusterUserFields();
    void userFieldsAndTrailingBytes();
    void emptyStringsAreValid();
    void clusterLists_data();
    void clusterLists();
    void clusterUserLists_data();
    void clusterUserLists();
    void userRecords_data();
    void userRecords();
    void absentListIsEmpty();
    void metaTypes();
};

void tst_Records::readerStopsAtItsEnd()
{
    // One byte less than a tag. The three bytes match the start of "CL$T", so peekTag has to
    // refuse because of the length.
    const uint8_t data[] = {'C', 'L', '$'};
    RecordReader reader(data, sizeof data);
    QVERIFY(!reader.peekTag(CLUSTER_TAG));
    // Start values that a refused read has to leave as they are.
    uint32_t u32 = 99;
    int32_t i32 = 99;
    std::string text = "kept";
    QVERIFY(!reader.readU32(u32));
    QVERIFY(!reader.readI32(i32));
    QVERIFY(!reader.readBytes(4, text));
    // The largest 32-bit length. A check that added it to the position in 32 bits would wrap round
    // and let it through.
    QVERIFY(!reader.readBytes(0xffffffff, text));
    // The refused calls have not moved the position, so the reads below begin at 'C'.
    QCOMPARE(reader.remaining(), 3u);
    QCOMPARE(u32, 99u);
    QCOMPARE(text, std::string("kept"));
    uint8_t u8 = 0;
    QVERIFY(reader.readU8(u8));
    QCOMPARE(u8, uint8_t('C'));
    QVERIFY(reader.readBytes(2, text));
    QCOMPARE(text, std::string("L$"));
    QCOMPARE(reader.remaining(), 0u);
    QVERIFY(!reader.readU8(u8));
}

void tst_Records::clusterGolden()
{
    // Spelled out in hex so that the builder is checked too, not just compared with itself:
    // "CL$T", then 20, 4 and 7 with the low byte first.
    const QByteArray golden = QByteArray::fromHex("434c2454140000000400000007000000") + "Team";
    QCOMPARE(golden.size(), 20);
    QCOMPARE(clusterRecord(7, "Team").toHex(), golden.toHex());

    const SharedBytes_t bytes = shared(golden);
    RecordReader reader(bytes->data(), uint32_t(bytes->size()));
    cluster_t cluster;
    QVERIFY(decode(reader, cluster));
    QCOMPARE(cluster.id, 7);
    QCOMPARE(cluster.name, std::string("Team"));
    QCOMPARE(reader.remaining(), 0u);
}

void tst_Records::clusterUserFields()
{
    // The name is not plain ASCII: its length field counts bytes, not letters, and the check below
    // reads the bytes back as UTF-8.
    const ClusterUserVector_t users =
        decodeClusterUsers(shared(clusterUserRecord(31, "Jörg", "j@example.org")));
    QCOMPARE(users.size(), size_t(1));
    const cluster_user_t &user = users.front();
    // The expected values are the constants in clusterUserHead, where the 2 stands for
    // SecuritySupervisor.
    QCOMPARE(user.opaque1, -5);
    QCOMPARE(user.opaque2, 6);
    QCOMPARE(user.userId, 31);
    QCOMPARE(user.securityLevel, SecuritySupervisor);
    QCOMPARE(user.resetPending, 1);
    QCOMPARE(QString::fromStdString(user.name), QStringLiteral("Jörg"));
    QCOMPARE(user.email, std::string("j@example.org"));
}

void tst_Records::userFieldsAndTrailingBytes()
{
    const SharedBytes_t bytes = shared(userRecord("ann", "a@b.c") + "trailing");
    RecordReader reader(bytes->data(), uint32_t(bytes->size()));
    user_t user;
    QVERIFY(decode(reader, user));
    QCOMPARE(user.id, -77);
    QCOMPARE(user.name, std::string("ann"));
    QCOMPARE(user.email, std::string("a@b.c"));
    QCOMPARE(user.admin, uint8_t(1));
    QCOMPARE(user.opaqueFlag, uint8_t(0x5a));
    // The record takes its own 30 bytes and leaves the 8 of "trailing", so bytes after a record
    // are no error for the single-record decode.
    QCOMPARE(reader.remaining(), 8u);
}

void tst_Records::emptyStringsAreValid()
{
    // Without string bytes a record ends right after its fixed part: 16 bytes here, 36 for the
    // member and 22 for the user.
    QCOMPARE(decodeClusters(shared(clusterRecord(1, ""))).size(), size_t(1));
    QCOMPARE(decodeClusterUsers(shared(clusterUserRecord(1, "", ""))).size(), size_t(1));
    const SharedBytes_t bytes = shared(userRecord("", ""));
    RecordReader reader(bytes->data(), uint32_t(bytes->size()));
    user_t user;
    QVERIFY(decode(reader, user));
    QVERIFY(user.name.empty() && user.email.empty());
}

void tst_Records::clusterLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int32_t>>("ids");
    QTest::addColumn<QStringList>("debug");

    const QByteArray one = clusterRecord(1, "one");
    const QByteArray two = clusterRecord(2, "two");
    const QString nameShort = QStringLiteral("cluster_t unserialize: remaining() < name_length");

    // No bytes at all make an empty list without a debug line.
    QTest::newRow("empty") << QByteArray() << QList<int32_t>{} << QStringList{};
    QTest::newRow("two in order") << clusterRecord(7, "Team") + clusterRecord(8, "Crew")
                                  << QList<int32_t>{7, 8} << QStringList{};
    QTest::newRow("third has a wrong tag") << one + two + "CL$X" + clusterRecord(3, "three").mid(4)
                                           << QList<int32_t>{1, 2} << QStringList{LIST_FAILED};
    // The record is complete and just its total is wrong. The good record behind it is not
    // returned either: decoding stops and does not search for the next tag.
    QTest::newRow("total length 21 instead of 20")
        << one + clusterRecord(2, "Team", 1) + two << QList<int32_t>{1} << QStringList{LIST_FAILED};
    QTest::newRow("total length one short")
        << clusterRecord(2, "Team", -1) << QList<int32_t>{} << QStringList{LIST_FAILED};
    // One to three bytes cannot hold a tag. Unlike the empty value, such a remainder is a failure.
    for (int length = 1; length <= 3; ++length)
        QTest::addRow("value of %d bytes", length)
            << one.left(length) << QList<int32_t>{} << QStringList{LIST_FAILED};
    // 15 of the 16 fixed bytes. The list line is expected alone, without one from the record.
    QTest::newRow("fixed part cut short")
        << one + two.left(15) << QList<int32_t>{1} << QStringList{LIST_FAILED};
    QTest::newRow("name cut short") << one + two.left(two.size() - 1) << QList<int32_t>{1}
                                    << QStringList{nameShort, LIST_FAILED};
    // In 32 bits 16 + 0xffffffff wraps to 15, so the total given here agrees with the wrapped sum.
    // The name check has to stop it, hence its line in the debug column.
    QTest::newRow("name length near 2^32")
        << QByteArray("CL$T") + le32(15) + le32(0xffffffff) + le32(1) + "abc" << QList<int32_t>{}
        << QStringList{nameShort, LIST_FAILED};
    // The records differ in their tag, which is enough to refuse one kind in a list of the other.
    QTest::newRow("member record in a team list")
        << clusterUserRecord(1, "a", "b") << QList<int32_t>{} << QStringList{LIST_FAILED};
}

void tst_Records::clusterLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int32_t>, ids);
    QFETCH(QStringList, debug);

    // Made before the decode, so that the lines printed during it are captured.
    const DebugCapture capture;
    QCOMPARE(fieldsOf(decodeClusters(shared(bytes)), &cluster_t::id), ids);
    QCOMPARE(protocolLines(capture), debug);
}

void tst_Records::clusterUserLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int32_t>>("userIds");
    QTest::addColumn<QStringList>("debug");

    // Each of these records is 36 + 3 + 3 = 42 bytes long.
    const QByteArray one = clusterUserRecord(1, "one", "1@x");
    const QByteArray two = clusterUserRecord(2, "two", "2@x");
    // Expected when the two strings together do not fit, even if just the email is cut short. In
    // the wrapping row below, the total of 40 is 36 + 4 and so agrees with the wrapped sum as
    // well.
    const QString stringsShort =
        QStringLiteral("cluster_user_t unserialize: remaining() < name_length");

    QTest::newRow("two in order") << one + two << QList<int32_t>{1, 2} << QStringList{};
    QTest::newRow("second has a wrong tag")
        << one + "CU$r" + two.mid(4) << QList<int32_t>{1} << QStringList{LIST_FAILED};
    // The total says 46 for a record of 42 bytes, and the good record after it is lost with it.
    QTest::newRow("total length disagrees") << one + clusterUserRecord(2, "two", "2@x", 4) + one
                                            << QList<int32_t>{1} << QStringList{LIST_FAILED};
    for (int length = 1; length <= 3; ++length)
        QTest::addRow("value of %d bytes", length)
            << one.left(length) << QList<int32_t>{} << QStringList{LIST_FAILED};
    // 35 of the 36 fixed bytes.
    QTest::newRow("fixed part cut short")
        << one + two.left(35) << QList<int32_t>{1} << QStringList{LIST_FAILED};
    QTest::newRow("email cut short") << one + two.left(two.size() - 1) << QList<int32_t>{1}
                                     << QStringList{stringsShort, LIST_FAILED};
    // 0x10 + 0xfffffff4 wraps to 4, which would fit if the sum were taken in 32 bits.
    QTest::newRow("string lengths wrapping 2^32")
        << clusterUserHead(40, 0x10, 0xfffffff4, 3) + "abcd" << QList<int32_t>{}
        << QStringList{stringsShort, LIST_FAILED};
    QTest::newRow("team record in a member list")
        << clusterRecord(1, "Team") << QList<int32_t>{} << QStringList{LIST_FAILED};
}

void tst_Records::clusterUserLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int32_t>, userIds);
    QFETCH(QStringList, debug);

    const DebugCapture capture;
    QCOMPARE(fieldsOf(decodeClusterUsers(shared(bytes)), &cluster_user_t::userId), userIds);
    QCOMPARE(protocolLines(capture), debug);
}

void tst_Records::userRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QStringList>("debug");

    const QByteArray good = userRecord("ann", "a@b.c");
    // Printed once the tag has matched but fewer than 22 bytes are there. A missing or wrong tag
    // is refused without a line, as the "3 bytes" and "wrong tag" rows show.
    const QString fixedShort = QStringLiteral("user_t unserialize: remaining() < fixed_size()");
    const QString stringShort = QStringLiteral("user_t unserialize: remaining < string");

    QTest::newRow("good") << good << true << QStringList{};
    QTest::newRow("21 bytes") << good.left(21) << false << QStringList{fixedShort};
    QTest::newRow("3 bytes") << good.left(3) << false << QStringList{};
    QTest::newRow("wrong tag") << "U$3r" + good.mid(4) << false << QStringList{};
    // 22 fixed bytes and two of the three name bytes.
    QTest::newRow("name cut short") << good.left(24) << false << QStringList{stringShort};
    QTest::newRow("email cut short")
        << good.left(good.size() - 1) << false << QStringList{stringShort};
    // The total of 22 is wrong here too, yet the string line is expected: the string lengths are
    // checked before the total, whose mismatch prints nothing.
    QTest::newRow("email length near 2^32")
        << userHead(22, 0, 0xffffffff) + "abcdef" << false << QStringList{stringShort};
    QTest::newRow("total length disagrees")
        << userRecord("ann", "a@b.c", 1) << false << QStringList{};
}

void tst_Records::userRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decoded);
    QFETCH(QStringList, debug);

    // Holds the bytes while the reader works, since the reader is given a bare pointer into them.
    const SharedBytes_t value = shared(bytes);
    RecordReader reader(value->data(), uint32_t(value->size()));
    const DebugCapture capture;
    // The fields are not compared after a failure; the result and the debug lines are what counts.
    user_t user;
    QCOMPARE(decode(reader, user), decoded);
    QCOMPARE(protocolLines(capture), debug);
}

void tst_Records::absentListIsEmpty()
{
    // A null pointer and an empty vector both mean an empty list, and neither prints a line.
    const DebugCapture capture;
    QVERIFY(decodeClusters(nullptr).empty());
    QVERIFY(decodeClusterUsers(nullptr).empty());
    QVERIFY(decodeClusterUsers(std::make_shared<std::vector<uint8_t>>()).empty());
    QVERIFY(protocolLines(capture).isEmpty());
}

void tst_Records::metaTypes()
{
    // Has to come before the look-ups by name: QMetaType::fromName finds a type of one's own only
    // once it is registered.
    registerProtocolMetaTypes();

    // Listed in the order of registration that the loop below checks. The last entry goes by its
    // full type name, not by its alias.
    const QList<QMetaType> ordered = {
        QMetaType::fromName("kv::MessagePtr"),
        QMetaType::fromName("kv::Int32List_t"),
        QMetaType::fromName("kv::RadioClusterVector_t"),
        QMetaType::fromName("kv::cluster_t"),
        QMetaType::fromName("kv::radio_t"),
        QMetaType::fromName("kv::ClusterVector_t"),
        QMetaType::fromName("kv::UserVector_t"),
        QMetaType::fromName("kv::user_t"),
        QMetaType::fromName("std::vector<kv::cluster_user_t>"),
    };
    const QList<QMetaType> expected = {
        QMetaType::fromType<MessagePtr>(),
        QMetaType::fromType<Int32List_t>(),
        QMetaType::fromType<RadioClusterVector_t>(),
        QMetaType::fromType<cluster_t>(),
        QMetaType::fromType<radio_t>(),
        QMetaType::fromType<ClusterVector_t>(),
        QMetaType::fromType<UserVector_t>(),
        QMetaType::fromType<user_t>(),
        QMetaType::fromType<ClusterUserVector_t>(),
    };
    QCOMPARE(ordered, expected);
    // Ids are handed out in ascending order as types are registered, so rising ids mean that the
    // order above was kept. Registering one of these types earlier elsewhere would break this.
    for (int i = 1; i < ordered.size(); ++i)
        QVERIFY2(ordered[i - 1].id() < ordered[i].id(), ordered[i].name());
    // An alias has no metatype of its own: the name is that of the vector type behind it.
    QCOMPARE(QByteArray(QMetaType::fromType<ClusterUserVector_t>().name()),
             QByteArray("std::vector<kv::cluster_user_t>"));
    QCOMPARE(QMetaType::fromName("kv::cluster_security_level"),
             QMetaType::fromType<cluster_security_level>());

    // A round trip through QVariant has to carry the enum field along with the vector.
    ClusterUserVector_t users(1);
    users.front().securityLevel = SecurityAdmin;
    const QVariant copied = QVariant::fromValue(users);
    QCOMPARE(copied.value<ClusterUserVector_t>().front().securityLevel, SecurityAdmin);
}

// Runs without an application object, so a test added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(tst_Records)
#include "tst_records.moc"
