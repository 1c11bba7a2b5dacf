/*
 * Polls a condition between short turns of the event loop.
 */
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QTest>

namespace kv::test {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    // Asked again because the condition may have come true during the last wait.
    return done();
}

} // namespace kv::test
