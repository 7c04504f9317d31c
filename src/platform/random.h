#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace arvento {

// Fills out with size bytes from the operating system's random source.
// Returns false when the system gives none.
bool randomBytes(void* out, std::size_t size);

// The 16 bytes of a new random GUID: its first number (4 bytes), second and
// third (2 each), each big-endian, then its last 8 bytes. They come from the
// system's own GUID maker where there is one (CoCreateGuid on Windows), else
// from the random source. False when the system gives none.
bool newGuidBytes(std::array<std::uint8_t, 16>& out);

} // namespace arvento
