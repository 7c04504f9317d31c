#pragma once
// Set-file values as the program's paths take them. The Windows program runs
// with UTF-8 as its process code page (its manifest says so), while set files
// written by earlier versions hold their paths in the system's legacy ANSI
// code page ("C:\Données" in cp1252): such a value is not valid UTF-8, and is
// read in the legacy code page instead. What the program writes is UTF-8.
// On POSIX paths are bytes and every value stays as read.
#include <string>
#include <string_view>

namespace arvento::platform {

// The value read from a set file, as a path or text of this process.
std::string profileValueText(std::string value);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

#ifdef _WIN32
// The rule with the code pages given: when the process code page is UTF-8
// and the value is not valid UTF-8, the value read in legacyCodePage, as
// UTF-8; otherwise the value unchanged.
std::string textForCodePage(std::string value, unsigned processCodePage, unsigned legacyCodePage);
// The system's legacy ANSI code page (1252 in Western Europe), which GetACP()
// no longer tells once the process runs in UTF-8.
unsigned legacyAnsiCodePage();
#endif

} // namespace arvento::platform
