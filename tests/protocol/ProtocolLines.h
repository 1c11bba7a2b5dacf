#pragma once

#include "DebugCapture.h"

#include <QLoggingCategory>
#include <QStringList>

namespace kv::test {

// Turns the protocol's debug lines on, whatever the environment asks for.
inline void enableProtocolDebug()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kv.protocol.debug=true"));
}

// The texts of the protocol's lines that a capture holds, in order.
inline QStringList protocolLines(const DebugCapture &capture)
{
    const QString prefix = QStringLiteral("kv.protocol: ");
    QStringList result;
    for (const QString &line : capture.lines()) {
        if (line.startsWith(prefix))
            result << line.mid(prefix.size());
    }
    return result;
}

} // namespace kv::test
