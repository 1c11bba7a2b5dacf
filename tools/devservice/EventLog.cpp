/*
 * Writes what happens on the service's connections to a file, one JSON object per line. The public
 * event methods each put together their own keys and pass them to write, which adds the time,
 * connection and event name and flushes. Messages are decoded through a static table that lists
 * the expected fields for a request type; a field is looked up by both name and kind. Without a
 * successful open, events are silently dropped.
 */
#include "EventLog.h"

#include "MessageType.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>
#include <vector>

namespace kv {

namespace {

// The secret flag takes effect in valueOf only for blobs, and the table sets it only there. A
// secret field of another kind would be logged in full.
struct FieldShape
{
    const char *name;
    FieldKind kind;
    bool secret;
};

struct RequestShape
{
    MessageType type;
    std::vector<FieldShape> fields;
};

// The fields of every request a client sends.
const std::vector<RequestShape> &requestShapes()
{
    // A new request type needs a row here, or its line carries an empty field list. A name may
    // occur twice with different kinds, as "1" does for AUTHENTICATE, because valueOf asks the
    // message for that kind only.
    static const std::vector<RequestShape> shapes = {
        {MessageType::AUTHENTICATE,
         {{"1", FieldKind::String, false}, {"1", FieldKind::Blob, true}}},
        {MessageType::CHANGE_PW, {{"1", FieldKind::Blob, true}, {"2", FieldKind::Blob, true}}},
        {MessageType::RESET_PW, {{"user", FieldKind::I32, false}}},
        {MessageType::JOIN_CLUSTER, {{"cluster", FieldKind::U32, false}}},
        {MessageType::CLUSTER_INVITES_ACT, {{"act", FieldKind::I8, false}}},
        {MessageType::CLUSTER_USER_REMOVE, {{"user", FieldKind::I32, false}}},
        {MessageType::CLUSTER_USER_UPDATE,
         {{"user", FieldKind::I32, false}, {"sec", FieldKind::I8, false}}},
        {MessageType::CLUSTER_USER_RADIOS, {{"user", FieldKind::I32, false}}},
        {MessageType::CLUSTER_USER_RADIO_SEC,
         {{"user", FieldKind::I32, false},
          {"radio", FieldKind::I32, false},
          {"cmd", FieldKind::I32, false}}},
        {MessageType::USER_EXISTS, {{"email", FieldKind::String, false}}},
        {MessageType::USER_JOIN_CLUSTER,
         {{"a", FieldKind::I8, false},
          {"n", FieldKind::String, false},
          {"e", FieldKind::String, false}}},
        {MessageType::USER_ADD, {{"user", FieldKind::I32, false}, {"_", FieldKind::I32, false}}},
    };
    return shapes;
}

const char *kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::U32:
        return "U32";
    case FieldKind::I8:
        return "I8";
    case FieldKind::I32:
        return "I32";
    case FieldKind::String:
        return "String";
    // Blob shares the default branch, here and in valueOf, so a kind added later would be treated
    // as a blob until it gets its own case.
    default:
        return "Blob";
    }
}

// The field's value, or nothing when the message lacks it.
std::optional<QJsonValue> valueOf(const Message &m, const FieldShape &f)
{
    switch (f.kind) {
    case FieldKind::U32:
        return m.hasU32(f.name) ? std::optional<QJsonValue>(qint64(m.getU32(f.name)))
                                : std::nullopt;
    case FieldKind::I8:
        return m.hasI8(f.name) ? std::optional<QJsonValue>(m.getI8(f.name)) : std::nullopt;
    case FieldKind::I32:
        return m.hasI32(f.name) ? std::optional<QJsonValue>(m.getI32(f.name)) : std::nullopt;
    case FieldKind::String:
        return m.hasString(f.name)
                   ? std::optional<QJsonValue>(QString::fromStdString(m.getString(f.name)))
                   : std::nullopt;
    default: {
        if (!m.hasBlob(f.name))
            return std::nullopt;
        // A secret blob leaves only its length in the log; others are written as hex, two digits
        // per byte.
        const BlobView blob = m.getBlob(f.name);
        if (f.secret)
            return QJsonValue(qint64(blob.length));
        return QJsonValue(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(blob.data), int(blob.length)).toHex()));
    }
    }
}

} // namespace

bool EventLog::open(const QString &path)
{
    _file.setFileName(path);
    // Truncate discards the events of an earlier run at the same path.
    return _file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

// Fields the message lacks are left out rather than reported, and fields it carries beyond the
// table do not show up. An unknown type gives an empty array.
QJsonArray EventLog::fields(const Message &message)
{
    QJsonArray result;
    for (const RequestShape &shape : requestShapes()) {
        if (code(shape.type) != message.type())
            continue;
        for (const FieldShape &f : shape.fields) {
            const std::optional<QJsonValue> value = valueOf(message, f);
            if (!value)
                continue;
            QJsonObject field{{QStringLiteral("name"), QString::fromLatin1(f.name)},
                              {QStringLiteral("kind"), QString::fromLatin1(kindName(f.kind))}};
            // The key tells the reader which form was logged: an I32 "user" of 7 gives "value": 7,
            // while a secret blob of 32 bytes gives "length": 32.
            field.insert(f.secret ? QStringLiteral("length") : QStringLiteral("value"), *value);
            result.append(field);
        }
    }
    return result;
}

void EventLog::connected(int connection, const QString &peer)
{
    write(connection, "connect", {{QStringLiteral("peer"), peer}});
}

void EventLog::disconnected(int connection)
{
    write(connection, "disconnect", {});
}

void EventLog::received(int connection, const Message &message)
{
    const char *name = messageTypeName(message.type());
    // The numeric code is logged beside the name, so the type can be told from the number alone.
    write(connection, "message",
          {{QStringLiteral("type"), QString::fromLatin1(name)},
           {QStringLiteral("code"), qint64(message.type())},
           {QStringLiteral("fields"), fields(message)}});
}

void EventLog::error(int connection, const QString &text)
{
    write(connection, "error", {{QStringLiteral("text"), text}});
}

// Inserting replaces an existing key, so a caller's own "time", "conn" or "event" would be lost.
void EventLog::write(int connection, const char *event, QJsonObject line)
{
    if (!_file.isOpen())
        return;
    line.insert(QStringLiteral("time"),
                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    line.insert(QStringLiteral("conn"), connection);
    line.insert(QStringLiteral("event"), QString::fromLatin1(event));
    // Compact output contains no line breaks, which keeps one event to one line; the flush makes
    // it visible to a reader of the file while the service runs.
    _file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    _file.write("\n");
    _file.flush();
}

} // namespace kv
