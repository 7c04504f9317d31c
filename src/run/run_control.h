#pragma once
// Pieces of the run window's pass that need no window.
#include <string>

namespace arvento {

// The free-space check of Start: false when the space available on the
// destination's file system, less what is still to copy, is below zero. A
// failed query counts as no space.
bool EnoughFreeSpace(const std::string& destination, double bytesToCopy);

// Flushes the destination's file system, so a finished pass is on the disk
// before it is shown as finished. Throws Error "Unable to write to
// <destination>: <reason>".
void FlushDestination(const std::string& destination);

} // namespace arvento
