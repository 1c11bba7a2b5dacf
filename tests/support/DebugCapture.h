#pragma once

#include <QMutex>
#include <QStringList>
#include <QtMessageHandler>

namespace kv::test {

// Collects every debug and warning line of any thread while it lives, with
// the rooms' debug lines turned on, and passes each on to the handler it
// replaced. One at a time.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    // "category: text" for each line so far.
    QStringList lines() const;
    bool contains(const QString &text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex _lock;
    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

} // namespace kv::test
