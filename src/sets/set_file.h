#pragma once
#include <string>

namespace arvento {

// The set file: "arvento.ini" in the directory of the running executable,
// resolved from the operating system (not the working directory or argv[0]).
std::string setFilePath();

// Tests and tools point the program at another set file; empty restores the default.
void overrideSetFilePath(const std::string& path);

} // namespace arvento
