/*
 * Collects log messages while a DebugCapture exists and passes each on to the handler installed
 * before it. Handler, filter rules and active pointer are global to the process, so instances must
 * not overlap.
 */
#include "DebugCapture.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include <atomic>

namespace kv::test {

namespace {

// Qt's message handler is a plain function, so handle() finds its object here.
std::atomic<DebugCapture *> active{nullptr};

} // namespace

DebugCapture::DebugCapture()
{
    active = this;
    _previous = qInstallMessageHandler(&DebugCapture::handle);
    // The rooms' debug lines are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.*.debug=true"));
}

DebugCapture::~DebugCapture()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(_previous);
    active = nullptr;
}

void DebugCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    DebugCapture *capture = active;
    if (!capture)
        return;
    {
        // The lock covers only the list; the previous handler runs after it is released.
        QMutexLocker locker(&capture->_lock);
        capture->_lines << QString::fromLatin1(context.category ? context.category : "") +
                               QStringLiteral(": ") + text;
    }
    if (capture->_previous)
        capture->_previous(type, context, text);
}

QStringList DebugCapture::lines() const
{
    QMutexLocker locker(&_lock);
    return _lines;
}

bool DebugCapture::contains(const QString &text) const
{
    QMutexLocker locker(&_lock);
    for (const QString &line : _lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

} // namespace kv::test
