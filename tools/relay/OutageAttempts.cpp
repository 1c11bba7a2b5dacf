/*
 * Follows a session's signals to number its retries: a state change that schedules an attempt adds
 * one, and a join sets the count back to 0.
 */
#include "OutageAttempts.h"

namespace kv {

OutageAttempts::OutageAttempts(const Session &session, QObject *parent) : QObject(parent)
{
    connect(&session, &Session::joined, this, [this] { _attempt = 0; });
    connect(&session, &Session::stateChanged, this,
            [this, &session](const SessionState &state, const SessionState &before) {
                if (!schedulesAttempt(before, state))
                    return;
                // Counted before the signal, so a slot that asks current() gets the number it was
                // passed.
                ++_attempt;
                emit scheduled(int(session.reconnectRemainingMs(state)), _attempt);
            });
}

} // namespace kv
