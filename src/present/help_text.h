#pragma once
// The help window's texts, written once for every front end: the user guide
// as entries (three of them bold headings) and the licence agreement. Texts are
// shown letter for letter (the guide's double full stop included); "\r\n"
// inside an entry breaks the line, and every entry ends its line.
#include <array>

namespace arvento::present {

struct HelpEntry {
    const char* text;
    bool heading;
};

extern const std::array<HelpEntry, 11> kHelpEntries;

// A heading line and eight paragraphs, an empty line before each; lines parted by CR LF.
extern const char* const kLicenceText;

} // namespace arvento::present
