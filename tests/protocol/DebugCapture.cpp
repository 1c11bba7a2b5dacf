/*
 * Collects kv.protocol debug messages in one list shared by all instances while a DebugCapture
 * lives. Messages that do not match are dropped, not passed on, until the destructor restores the
 * previous handler.
 */
#include "DebugCapture.h"

#include <QLoggingCategory>

#include <cstring>

namespace kv {

namespace {
QStringList captured;
}

DebugCapture::DebugCapture()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kv.protocol.debug=true"));
    captured.clear();
    _previous = qInstallMessageHandler(&DebugCapture::handle);
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(_previous);
}

// Refers to the shared list, which the next constructor empties.
const QStringList &DebugCapture::lines() const
{
    return captured;
}

void DebugCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg && context.category && std::strcmp(context.category, "kv.protocol") == 0)
        captured << text;
}

} // namespace kv
