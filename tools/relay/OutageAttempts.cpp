#include "OutageAttempts.h"

namespace kv {

OutageAttempts::OutageAttempts(const Session &session, QObject *parent) : QObject(parent)
{
    connect(&session, &Session::joined, this, [this] { _attempt = 0; });
    connect(&session, &Session::reconnectScheduled, this, [this](int delayMs) {
        ++_attempt;
        emit scheduled(delayMs, _attempt);
    });
}

} // namespace kv
