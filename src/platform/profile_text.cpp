/*
 * Checks bytes against the UTF-8 rules one sequence at a time, so that a set-file value in UTF-8
 * can be told from one written in a legacy code page.
 */
#include "platform/profile_text.h"

namespace arvento::platform {

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence's length; 0x80 to 0xC1 and 0xF5 upward start none, as
        // C0 and C1 could only begin overlong two-byte forms.
        const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                                   : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4 ? 4
                                                            : 0;
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        // The second byte's range rules out overlong forms, surrogates and
        // what lies above U+10FFFF.
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90)
            || (c == 0xF4 && second > 0x8F))
            return false;
        i += length;
    }
    return true;
}

} // namespace arvento::platform
