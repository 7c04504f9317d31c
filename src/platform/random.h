#pragma once
#include <cstddef>

namespace arvento {

// Fills out with size bytes from the operating system's random source.
// Returns false when the system gives none.
bool randomBytes(void* out, std::size_t size);

} // namespace arvento
