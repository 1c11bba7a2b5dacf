#pragma once

#include "Message.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {

// One field record as it lies on the wire.
struct WireField
{
    uint8_t kind = 0;
    std::string name;
    QByteArray value;
};

// A packet parsed from its bytes without the codec under test: header,
// CRC and field records are checked here on their own.
class WirePacket
{
public:
    // The packet's bytes, header included; nothing and a reason when they
    // are not one well-formed packet.
    static std::optional<WirePacket> parse(const QByteArray &packet, QString *why = nullptr);

    uint32_t type = 0;
    std::vector<WireField> fields;
    QByteArray bytes;

    const WireField *field(FieldKind kind, const std::string &name) const;
    // "CLUSTER_USER_UPDATE{I32 user=9, I8 sec=2}": kinds, keys and values in
    // wire order; Blob and SharedBytes values in hex.
    QString describe() const;
};

} // namespace kv::test
