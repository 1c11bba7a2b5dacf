#pragma once

#include <QStringList>
#include <QtGlobal>

namespace kv {

// Records the debug lines of the protocol category while it lives.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    const QStringList &lines() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QtMessageHandler _previous;
};

} // namespace kv
