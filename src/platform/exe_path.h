#pragma once
#include <string>

namespace arvento {

// The directory that holds the running executable, as the operating system
// reports it (not the working directory or argv[0]), ending in a separator.
// Empty when the system cannot tell.
std::string executableDirectory();

} // namespace arvento
