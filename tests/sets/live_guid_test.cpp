/*
 * Tests TLiveGUID: making fresh set ids, converting between GUIDs and braced registry text,
 * prefixing error messages with the class name, building a GUID from four 32-bit numbers or their
 * texts, and copying through TPersistent's Assign. Each failure is checked by its exact Error
 * text, which errorOf catches.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/error.h"
#include "sets/live_guid.h"

using arvento::Error;
using arvento::GUID;
using arvento::TLiveGUID;
using arvento::TPersistent;

namespace {

// The text shows Data1, Data2 and Data3 as 8, 4 and 4 hex digits, then Data4's eight bytes split 2
// and 6.
const GUID kSample {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const std::string kSampleText = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

// If f returns normally, "<no error>" comes back, so an expected failure that does not happen
// shows up as a mismatch. Exceptions other than Error are not caught.
template <typename F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(LiveGUID, NewSetIdsAreVersion4RegistryFormWithoutBraces)
{
    std::set<std::string> seen;
    // Each of 2000 ids must be 36 uppercase hex characters with dashes at indices 8, 13, 18 and
    // 23, and must differ from every id before it.
    for (int n = 0; n < 2000; ++n) {
        const std::string id = arvento::NewSetId();
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t i = 0; i < id.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                ASSERT_EQ(id[i], '-') << id; // positions 9, 14, 19, 24 counted from 1
            else
                ASSERT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'A' && id[i] <= 'F')) << id;
        }
        // Index 14 opens the third group and holds the version digit 4. Index 19 opens the fourth
        // group and must be 8, 9, A or B.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
        EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
    }
}

TEST(LiveGUID, RegistryFormRoundTrips)
{
    EXPECT_EQ(TLiveGUID(kSample).AsString(), kSampleText);
    EXPECT_EQ(TLiveGUID::FromString(kSampleText).Value(), kSample);
    // Surrounding blanks, tabs and line breaks are ignored, and lowercase hex is accepted.
    EXPECT_EQ(TLiveGUID::FromString(" \t{01234567-89ab-cdef-0123-456789abcdef}\r\n").Value(), kSample);
    const TLiveGUID fresh;
    EXPECT_EQ(TLiveGUID::FromString(fresh.AsString()).Value(), fresh.Value());
    EXPECT_EQ(TLiveGUID(GUID {}).AsString(), "{00000000-0000-0000-0000-000000000000}");

    for (const char* bad : {"", "01234567-89AB-CDEF-0123-456789ABCDEF", "{01234567-89AB-CDEF-0123-456789ABCDE}",
                            "{01234567-89AB-CDEF-0123-456789ABCDEF0}", "{01234567+89AB-CDEF-0123-456789ABCDEF}",
                            "{0123456G-89AB-CDEF-0123-456789ABCDEF}", "{01234567-89AB-CDEF-01 3-456789ABCDEF}",
                            "(01234567-89AB-CDEF-0123-456789ABCDEF)"})
        EXPECT_EQ(errorOf([&] { TLiveGUID::FromString(bad); }), "TLiveGUID: Invalid class string") << bad;
}

TEST(LiveGUID, QualifyMessage)
{
    const TLiveGUID g(kSample);
    // The prefix is left off only when the raw message already starts with "TLiveGUID", in that
    // case, even without a colon. A leading blank defeats that check, while trimming happens in
    // every case.
    const std::pair<std::string, std::string> cases[] = {
        {"Error creating object", "TLiveGUID: Error creating object"},
        {"  \t text \r\n", "TLiveGUID: text"},
        {"TLiveGUID: already  \n", "TLiveGUID: already"},
        {"TLiveGUIDx", "TLiveGUIDx"},
        {"tliveguid: other case", "TLiveGUID: tliveguid: other case"},
        {" TLiveGUID: after a blank", "TLiveGUID: TLiveGUID: after a blank"},
        {"", "TLiveGUID: "},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(g.QualifyMessage(message), expected) << message;
}

TEST(LiveGUID, FourNumberForms)
{
    // The second number fills groups two and three, so 0x89ABCDEF appears as 89AB-CDEF. The third
    // fills group four and the first half of the last group, and the fourth fills the rest.
    EXPECT_EQ(TLiveGUID::FromIntegers(0x01234567, static_cast<std::int32_t>(0x89ABCDEF), 0x01234567,
                                      static_cast<std::int32_t>(0x89ABCDEF))
                  .Value(),
              kSample);
    EXPECT_EQ(TLiveGUID::FromIntegers({-1, 0, 1, -2}).AsString(), "{FFFFFFFF-0000-0000-0000-0001FFFFFFFE}");

    struct Case {
        std::array<std::string, 4> texts;
        const char* expected;
    };
    // Texts are decimal unless led by '$' for hex, and only their low 32 bits count. For example,
    // 4294967297 is 2^32 + 1 and gives 1, and the largest and smallest 64-bit values give FFFFFFFF
    // and 0.
    const Case decimal[] = {
        {{"19088743", "$89abcdef", " 19088743\t", "$89ABCDEF"}, "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {{"-1", "+0", "4294967297", "$1FFFFFFFE"}, "{FFFFFFFF-0000-0000-0000-0001FFFFFFFE}"},
        {{"9223372036854775807", "-9223372036854775808", "$FFFFFFFFFFFFFFFF", "0"},
         "{FFFFFFFF-0000-0000-FFFF-FFFF00000000}"},
    };
    for (const Case& c : decimal) {
        EXPECT_EQ(TLiveGUID::FromTexts(c.texts).AsString(), c.expected);
        EXPECT_EQ(TLiveGUID::FromTexts(c.texts[0], c.texts[1], c.texts[2], c.texts[3]).AsString(), c.expected);
    }
    EXPECT_EQ(TLiveGUID::FromHexTexts({"01234567", " 89abcdef ", "$01234567", "89ABCDEF"}).Value(), kSample);
    EXPECT_EQ(TLiveGUID::FromHexTexts("FFFFFFFF", "0", "1", "1FFFFFFFE").AsString(),
              "{FFFFFFFF-0000-0000-0000-0001FFFFFFFE}");

    // A blank-only text is quoted as empty after trimming. One past the signed 64-bit maximum, a
    // bare '$', 17 hex digits and an inner blank all fail.
    const std::pair<std::array<std::string, 4>, std::string> bad[] = {
        {{"1", "abc", "3", "4"}, "TLiveGUID: 'abc' is not a valid integer value"},
        {{"1", "2", " ", "4"}, "TLiveGUID: '' is not a valid integer value"},
        {{"9223372036854775808", "2", "3", "4"}, "TLiveGUID: '9223372036854775808' is not a valid integer value"},
        {{"$", "2", "3", "4"}, "TLiveGUID: '$' is not a valid integer value"},
        {{"$10000000000000000", "2", "3", "4"}, "TLiveGUID: '$10000000000000000' is not a valid integer value"},
        {{"1", "2", "3", "1 2"}, "TLiveGUID: '1 2' is not a valid integer value"},
    };
    for (const auto& [texts, expected] : bad)
        EXPECT_EQ(errorOf([&] { TLiveGUID::FromTexts(texts); }), expected);
    // The hex form puts '$' before the text and then converts it, so the message quotes "$zz".
    EXPECT_EQ(errorOf([] { TLiveGUID::FromHexTexts("1", "zz", "3", "4"); }),
              "TLiveGUID: '$zz' is not a valid integer value");
}

TEST(LiveGUID, AssignCopiesOnlyFromLiveGUID)
{
    const TLiveGUID source(kSample);
    TLiveGUID dest(GUID {});
    dest.Assign(source);
    EXPECT_EQ(dest.Value(), kSample);
    const TPersistent& asBase = source;
    EXPECT_EQ(TLiveGUID(asBase).Value(), kSample);
    TLiveGUID copy(GUID {});
    copy = source;
    EXPECT_EQ(TLiveGUID(copy).Value(), kSample);

    // A plain TPersistent source throws and leaves the target unchanged. Each message names the
    // source type and then the target type, with the class prefix only when a TLiveGUID takes
    // part.
    TPersistent plain;
    EXPECT_EQ(errorOf([&] { dest.Assign(plain); }), "TLiveGUID: Cannot assign a TPersistent to a TLiveGUID");
    EXPECT_EQ(dest.Value(), kSample);
    EXPECT_EQ(errorOf([&] { TLiveGUID g(plain); }), "TLiveGUID: Cannot assign a TPersistent to a TLiveGUID");
    EXPECT_EQ(errorOf([&] { plain.Assign(source); }), "TLiveGUID: Cannot assign a TLiveGUID to a TPersistent");
    TPersistent other;
    EXPECT_EQ(errorOf([&] { plain.Assign(other); }), "Cannot assign a TPersistent to a TPersistent");
}

} // namespace
