#pragma once

#include <functional>

namespace kv::test {

// Spins the event loop until done() holds or the time-out ends; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

} // namespace kv::test
