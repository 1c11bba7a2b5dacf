#pragma once

#include <cstddef>

namespace kv {

// Zeroes bytes that held a secret, in a way the optimiser cannot drop.
void secureWipe(void *data, size_t size);

} // namespace kv
