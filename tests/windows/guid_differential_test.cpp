// GUIDs: the identifiers the program makes come from the system's GUID maker,
// and their text form, made and read by the program itself, is the one
// StringFromCLSID and CLSIDFromString make and read.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>

#include <cctype>
#include <string>

#include "sets/live_guid.h"

namespace arvento {
namespace {

::GUID toSystem(const GUID& g)
{
    ::GUID out {};
    out.Data1 = g.D1;
    out.Data2 = g.D2;
    out.Data3 = g.D3;
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = g.D4[static_cast<std::size_t>(i)];
    return out;
}

GUID fromSystem(const ::GUID& g)
{
    GUID out;
    out.D1 = g.Data1;
    out.D2 = g.Data2;
    out.D3 = g.Data3;
    for (int i = 0; i < 8; ++i)
        out.D4[static_cast<std::size_t>(i)] = g.Data4[i];
    return out;
}

std::string systemText(const GUID& g)
{
    LPOLESTR wide = nullptr;
    EXPECT_EQ(::StringFromCLSID(toSystem(g), &wide), S_OK);
    std::string out;
    for (const wchar_t* p = wide; p && *p; ++p)
        out += static_cast<char>(*p); // digits, letters and punctuation only
    ::CoTaskMemFree(wide);
    return out;
}

TEST(GuidDifferential, TextFormIsTheSystemsBothWays)
{
    const GUID samples[] = {
        GUID {},
        GUID {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        GUID {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        GUID {0x0000000A, 0x00B0, 0x0C00, {0, 1, 2, 3, 4, 5, 6, 0xD0}},
    };
    auto check = [](const GUID& g) {
        const std::string text = TLiveGUID(g).AsString();
        EXPECT_EQ(text, systemText(g));
        for (const std::string& form : {text, std::string(" ") + text + "\r\n"}) {
            ::GUID parsed {};
            std::wstring wide(form.begin(), form.end());
            if (form == text) { // the system takes no blanks around the text
                ASSERT_EQ(::CLSIDFromString(wide.c_str(), &parsed), NOERROR) << form;
                EXPECT_EQ(fromSystem(parsed), g);
            }
            EXPECT_EQ(TLiveGUID::FromString(form).Value(), g) << form;
        }
        // Lower-case digits read the same both ways.
        std::string lower = text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ::GUID parsed {};
        const std::wstring wide(lower.begin(), lower.end());
        ASSERT_EQ(::CLSIDFromString(wide.c_str(), &parsed), NOERROR);
        EXPECT_EQ(fromSystem(parsed), TLiveGUID::FromString(lower).Value());
    };
    for (const GUID& g : samples)
        check(g);
    for (int i = 0; i < 200; ++i)
        check(TLiveGUID().Value());
}

TEST(GuidDifferential, NewSetIdsAreSystemGuidsWithoutBraces)
{
    for (int i = 0; i < 200; ++i) {
        const std::string id = NewSetId();
        const std::string braced = "{" + id + "}";
        ::GUID parsed {};
        const std::wstring wide(braced.begin(), braced.end());
        ASSERT_EQ(::CLSIDFromString(wide.c_str(), &parsed), NOERROR) << id;
        EXPECT_EQ(systemText(fromSystem(parsed)), braced);
        EXPECT_EQ(parsed.Data3 >> 12, 4) << id; // random GUIDs, as CoCreateGuid makes them
    }
}

} // namespace
} // namespace arvento
