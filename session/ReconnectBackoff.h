#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

namespace kv {

// Delays between reconnection attempts: the first retry at once, then 1 s,
// doubling up to 30 s, each but the first spread by up to 20 % either way so
// that clients dropped together do not come back together. Only a session
// that stayed joined for 30 s starts the policy over: a service that drops
// each session right after the join cannot make the client storm it.
class ReconnectBackoff
{
public:
    static constexpr int INITIAL_DELAY_MS = 1000;
    static constexpr int MAX_DELAY_MS = 30000;
    static constexpr int64_t STABLE_SESSION_MS = 30000;
    static constexpr int JITTER_PERCENT = 20;

    // Milliseconds on a monotonic clock.
    using Clock = std::function<int64_t()>;

    // A random seed unless tests give their own.
    explicit ReconnectBackoff(Clock clock, std::optional<uint32_t> seed = std::nullopt);

    // The delay before the next attempt, in milliseconds; advances the policy.
    int nextDelay();
    // A session joined; its drop starts the policy over if it lasted.
    void joined();
    void reset();
    // The user made an attempt of their own: the policy starts over with that
    // attempt as its at-once retry, so the next delay is the first step.
    void userAttempted();
    // Attempts handed out since the policy last started over.
    int attempts() const { return _attempts; }

private:
    Clock _clock;
    std::mt19937 _random;
    int _attempts = 0;
    int _delay = 0;
    std::optional<int64_t> _joinedAt;
};

} // namespace kv
