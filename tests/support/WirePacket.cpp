/*
 * Reads a packet straight from its bytes and writes it out as text for test messages. parse() goes
 * from the outside in: size, magic, length, CRC, and only then the field records, each step
 * relying on the ones before. The first failure ends it with a reason in why. field() and
 * describe() work on the records that it stored in wire order.
 */
#include "WirePacket.h"

#include "Crc32.h"
#include "Message.h"
#include "MessageType.h"

#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace kv::test {

namespace {

// Field records start at any byte offset, so the read must not need alignment; qFromBigEndian() on
// a pointer does not.
uint32_t be32(const char *p)
{
    return qFromBigEndian<uint32_t>(p);
}

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

QString kindName(uint8_t kind)
{
    switch (static_cast<FieldKind>(kind)) {
    case FieldKind::U8:
        return QStringLiteral("U8");
    case FieldKind::U16:
        return QStringLiteral("U16");
    case FieldKind::U32:
        return QStringLiteral("U32");
    case FieldKind::I8:
        return QStringLiteral("I8");
    case FieldKind::I16:
        return QStringLiteral("I16");
    case FieldKind::I32:
        return QStringLiteral("I32");
    case FieldKind::I32List:
        return QStringLiteral("I32List");
    case FieldKind::String:
        return QStringLiteral("String");
    case FieldKind::Blob:
        return QStringLiteral("Blob");
    case FieldKind::SharedBytes:
        return QStringLiteral("SharedBytes");
    }
    // parse() accepts kinds outside the enumeration, so they are written by number here and as hex
    // in valueText().
    return QStringLiteral("kind%1").arg(kind);
}

// A number whose value has the wrong width is shown as a question mark, since parse() does not
// compare a value's length with its kind.
QString valueText(const WireField &f)
{
    const char *v = f.value.constData();
    const qsizetype n = f.value.size();
    switch (static_cast<FieldKind>(f.kind)) {
    case FieldKind::U8:
        return n == 1 ? QString::number(static_cast<uint8_t>(v[0])) : QStringLiteral("?");
    case FieldKind::I8:
        return n == 1 ? QString::number(static_cast<int8_t>(v[0])) : QStringLiteral("?");
    case FieldKind::U16:
        return n == 2 ? QString::number(qFromBigEndian<uint16_t>(v)) : QStringLiteral("?");
    case FieldKind::I16:
        return n == 2 ? QString::number(qFromBigEndian<int16_t>(v)) : QStringLiteral("?");
    case FieldKind::U32:
        return n == 4 ? QString::number(qFromBigEndian<uint32_t>(v)) : QStringLiteral("?");
    case FieldKind::I32:
        return n == 4 ? QString::number(qFromBigEndian<int32_t>(v)) : QStringLiteral("?");
    // List items are little-endian, unlike the single numbers above: the bytes 01 00 00 00 give 1.
    // One to three bytes left over at the end are not shown.
    case FieldKind::I32List: {
        QStringList items;
        for (qsizetype i = 0; i + 4 <= n; i += 4)
            items << QString::number(qFromLittleEndian<int32_t>(v + i));
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case FieldKind::String:
        return QLatin1Char('"') + QString::fromUtf8(f.value) + QLatin1Char('"');
    case FieldKind::Blob:
    case FieldKind::SharedBytes:
        break;
    }
    return QStringLiteral("0x") + QString::fromLatin1(f.value.toHex());
}

} // namespace

std::optional<WirePacket> WirePacket::parse(const QByteArray &packet, QString *why)
{
    const qsizetype size = packet.size();
    const char *p = packet.constData();
    // Has to come first, because the header reads below reach up to byte 19.
    if (size < static_cast<qsizetype>(MSG_MIN_SIZE)) {
        fail(why, QStringLiteral("short packet of %1 bytes").arg(size));
        return std::nullopt;
    }
    if (std::memcmp(p, MSG_HEADER_ID, sizeof MSG_HEADER_ID) != 0) {
        fail(why, QStringLiteral("bad magic"));
        return std::nullopt;
    }
    // The length field counts the whole packet, header and padding included, and must be a
    // multiple of 4.
    if (be32(p + 8) != static_cast<uint32_t>(size) || size % 4 != 0) {
        fail(why, QStringLiteral("length field %1 for %2 bytes").arg(be32(p + 8)).arg(size));
        return std::nullopt;
    }
    // The sum covers everything from the type at byte 16 to the end, padding included, but not the
    // magic, the length or the CRC itself.
    const uint32_t crc =
        crc32(reinterpret_cast<const uint8_t *>(p) + 16, static_cast<size_t>(size - 16));
    if (be32(p + 12) != crc) {
        fail(why, QStringLiteral("bad CRC"));
        return std::nullopt;
    }
    WirePacket result;
    result.bytes = packet;
    result.type = be32(p + 16);
    qsizetype at = 20;
    while (at < size) {
        const auto kind = static_cast<uint8_t>(p[at]);
        // 0xFF in the place of a kind starts the padding. Records that end at byte 37 leave three
        // such bytes up to 40; records that end at 40 leave none, and the loop simply ends.
        if (kind == 0xFF) {
            // Padding: at most 3 bytes, all 0xFF.
            if (size - at > 3 || packet.mid(at) != QByteArray(size - at, '\xFF')) {
                fail(why, QStringLiteral("bad padding"));
                return std::nullopt;
            }
            break;
        }
        // A record opens with one byte of kind and two lengths of 4 bytes each.
        if (size - at < 9) {
            fail(why, QStringLiteral("truncated field record"));
            return std::nullopt;
        }
        const qsizetype nameLength = be32(p + at + 1);
        const qsizetype valueLength = be32(p + at + 5);
        at += 9;
        // The lengths are compared with what is left instead of being added to the offset, which
        // keeps large values from overflowing. The name is tested first so that the second
        // difference cannot be negative. With 10 bytes left, a name of 4 and a value of 7 are
        // refused, as 7 > 6.
        if (nameLength > size - at || valueLength > size - at - nameLength) {
            fail(why, QStringLiteral("field record runs past the packet"));
            return std::nullopt;
        }
        WireField field;
        field.kind = kind;
        field.name.assign(p + at, nameLength);
        field.value = packet.mid(at + nameLength, valueLength);
        at += nameLength + valueLength;
        result.fields.push_back(std::move(field));
    }
    return result;
}

// Returns the first match, or null. The pointer goes into fields, so it ends with the packet or
// with a change to that vector.
const WireField *WirePacket::field(FieldKind kind, const std::string &name) const
{
    for (const WireField &f : fields) {
        if (f.kind == static_cast<uint8_t>(kind) && f.name == name)
            return &f;
    }
    return nullptr;
}

QString WirePacket::describe() const
{
    QStringList parts;
    // All three texts go in with a single arg() call, so a percent sign in a name or value is not
    // replaced in turn.
    for (const WireField &f : fields)
        parts << QStringLiteral("%1 %2=%3")
                     .arg(kindName(f.kind), QString::fromStdString(f.name), valueText(f));
    // A type without a name is written as its number.
    const QString name = QString::fromLatin1(messageTypeName(type));
    return (name.isEmpty() ? QString::number(type) : name) + QLatin1Char('{') +
           parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace kv::test
