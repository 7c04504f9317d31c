/*
 * Implements a GUID value class on a TPersistent base, with Assign and AssignTo dispatching to
 * each other, plus builders from text. FromString accepts the braced registry form. FromTexts and
 * FromHexTexts parse four 32-bit numbers, in decimal or "$"-prefixed hexadecimal, and pack them
 * through fromFourNumbers. Errors are thrown as Error, with the class name put in front by
 * QualifyMessage. NewSetId formats a new GUID and strips its braces to make a set identifier.
 */
#include "sets/live_guid.h"

#include <cstdio>
#include <string_view>

#include "platform/error.h"
#include "platform/random.h"

namespace arvento {

namespace {

// Blanks and control characters, as the usual text trim removes them.
std::string_view trimmed(std::string_view s)
{
    // Any byte at or below a space counts, which covers the blanks and the ASCII control
    // characters; the unsigned cast keeps bytes above 127.
    auto isTrim = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t b = 0, e = s.size();
    while (b < e && isTrim(s[b]))
        ++b;
    while (e > b && isTrim(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads count hex digits at pos into value; false if any is not a hex digit.
bool readHex(std::string_view s, std::size_t pos, std::size_t count, std::uint64_t& value)
{
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int h = hexValue(s[pos + i]);
        if (h < 0)
            return false;
        // Digits build up most significant first: "1F" gives 0x1 and then 0x1F, which is 31.
        value = (value << 4) | static_cast<std::uint64_t>(h);
    }
    return true;
}

// The registry form: "{" 8-4-4-4-12 hexadecimal digits "}".
bool parseRegistryForm(std::string_view s, GUID& out)
{
    // Braces at 0 and 37 and dashes at 9, 14, 19 and 24 fix the shape
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-')
        return false;
    std::uint64_t v = 0;
    GUID g;
    if (!readHex(s, 1, 8, v))
        return false;
    g.D1 = static_cast<std::uint32_t>(v);
    if (!readHex(s, 10, 4, v))
        return false;
    g.D2 = static_cast<std::uint16_t>(v);
    if (!readHex(s, 15, 4, v))
        return false;
    g.D3 = static_cast<std::uint16_t>(v);
    // The eight D4 bytes take two digits each: two before the fourth dash and six after it.
    static constexpr std::size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!readHex(s, bytePos[i], 2, v))
            return false;
        g.D4[i] = static_cast<std::uint8_t>(v);
    }
    // out is written only on full success, so a failed parse leaves it unchanged.
    out = g;
    return true;
}

// A 64-bit integer in decimal with an optional sign, or in hexadecimal after "$".
bool parseInt64(std::string_view s, std::int64_t& out)
{
    if (s.empty())
        return false;
    if (s[0] == '$') {
        s.remove_prefix(1);
        if (s.empty())
            return false;
        std::uint64_t v = 0;
        for (char c : s) {
            int h = hexValue(c);
            // The top-nibble check fails before a shift would lose bits, so more than 16
            // significant digits fail. "$FFFFFFFFFFFFFFFF" is accepted and becomes -1.
            if (h < 0 || (v >> 60) != 0)
                return false;
            v = (v << 4) | static_cast<std::uint64_t>(h);
        }
        out = static_cast<std::int64_t>(v);
        return true;
    }
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
        if (s.empty())
            return false;
    }
    // The negative limit is one larger, so "-9223372036854775808" fits. The test v > (limit -
    // digit) / 10 rejects a digit that would pass the limit before any multiplying is done.
    const std::uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (v > (limit - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    // Negating in unsigned arithmetic lets the minimum value convert without signed overflow.
    out = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

std::int32_t textToInt32(const std::string& text)
{
    std::int64_t v = 0;
    if (!parseInt64(text, v))
        throw Error("'" + text + "' is not a valid integer value");
    // Only the low 32 bits are kept, so "$FFFFFFFF" and "4294967295" both give -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

GUID fromFourNumbers(const std::array<std::int32_t, 4>& values)
{
    auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(values[i]); };
    GUID g;
    g.D1 = u(0);
    // The second number gives D2 from its high half and D3 from its low half. The third and fourth
    // give D4 bytes most significant first: 0x01020304 becomes 01 02 03 04.
    g.D2 = static_cast<std::uint16_t>(u(1) >> 16);
    g.D3 = static_cast<std::uint16_t>(u(1) & 0xFFFFu);
    for (std::size_t i = 0; i < 4; ++i) {
        g.D4[i] = static_cast<std::uint8_t>(u(2) >> (24 - 8 * i));
        g.D4[4 + i] = static_cast<std::uint8_t>(u(3) >> (24 - 8 * i));
    }
    return g;
}

} // namespace

void TPersistent::Assign(const TPersistent& source)
{
    // The source may know how to copy itself into this kind of object.
    source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& dest) const
{
    // This is the fallback when neither side knows how to copy into the other; it always throws,
    // naming both classes.
    throw Error(std::string("Cannot assign a ") + ClassName() + " to a " + dest.ClassName());
}

TLiveGUID::TLiveGUID()
{
    std::array<std::uint8_t, 16> b {};
    if (!newGuidBytes(b))
        throw Error(QualifyMessage("Error creating object"));
    // Bytes 0 to 3 form D1 and bytes 4 and 5 form D2, most significant first.
    value_.D1 = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16
                | static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    value_.D2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    // Version 4 (random) in the top nibble of D3, RFC 4122 variant in the top bits of D4[0].
    value_.D3 = static_cast<std::uint16_t>(((b[6] & 0x0F) | 0x40) << 8 | b[7]);
    value_.D4[0] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    for (std::size_t i = 1; i < 8; ++i)
        value_.D4[i] = b[8 + i];
}

TLiveGUID::TLiveGUID(const TPersistent& other)
{
    // In a constructor body this call binds to TLiveGUID::Assign, the class under construction.
    Assign(other);
}

TLiveGUID::TLiveGUID(const TLiveGUID& other)
    : TPersistent(other)
    , value_(other.value_)
{}

TLiveGUID& TLiveGUID::operator=(const TLiveGUID& other)
{
    value_ = other.value_;
    return *this;
}

TLiveGUID::TLiveGUID(const GUID& value)
    : value_(value)
{}

TLiveGUID TLiveGUID::FromString(const std::string& text)
{
    GUID g;
    if (!parseRegistryForm(trimmed(text), g))
        throw Error(TLiveGUID(GUID {}).QualifyMessage("Invalid class string"));
    return TLiveGUID(g);
}

TLiveGUID TLiveGUID::FromIntegers(const std::array<std::int32_t, 4>& values)
{
    return TLiveGUID(fromFourNumbers(values));
}

TLiveGUID TLiveGUID::FromIntegers(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return FromIntegers(std::array<std::int32_t, 4> {a, b, c, d});
}

TLiveGUID TLiveGUID::FromTexts(const std::array<std::string, 4>& texts)
{
    std::array<std::int32_t, 4> values {};
    try {
        for (std::size_t i = 0; i < 4; ++i)
            values[i] = textToInt32(std::string(trimmed(texts[i])));
    } catch (const Error& e) {
        // A bad text is rethrown with the class prefix, in the form "<class name>: 'x' is not a
        // valid integer value".
        throw Error(TLiveGUID(GUID {}).QualifyMessage(e.what()));
    }
    return FromIntegers(values);
}

TLiveGUID TLiveGUID::FromTexts(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    return FromTexts(std::array<std::string, 4> {a, b, c, d});
}

TLiveGUID TLiveGUID::FromHexTexts(const std::array<std::string, 4>& texts)
{
    std::array<std::string, 4> prefixed;
    for (std::size_t i = 0; i < 4; ++i) {
        std::string t(trimmed(texts[i]));
        // "$" is added unless present, so "1F" and "$1F" both parse as hexadecimal; an empty text
        // becomes "$", which fails.
        prefixed[i] = (!t.empty() && t[0] == '$') ? t : "$" + t;
    }
    return FromTexts(prefixed);
}

TLiveGUID TLiveGUID::FromHexTexts(const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& d)
{
    return FromHexTexts(std::array<std::string, 4> {a, b, c, d});
}

void TLiveGUID::Assign(const TPersistent& source)
{
    try {
        // A TLiveGUID source is copied directly. Anything else goes to the base, which asks the
        // source to AssignTo this object.
        if (const auto* g = dynamic_cast<const TLiveGUID*>(&source)) {
            value_ = g->value_;
            return;
        }
        TPersistent::Assign(source);
    } catch (const Error& e) {
        throw Error(QualifyMessage(e.what()));
    }
}

void TLiveGUID::AssignTo(TPersistent& dest) const
{
    try {
        if (dynamic_cast<TLiveGUID*>(&dest)) {
            // dest.Assign takes its direct-copy branch for a TLiveGUID source, so the two calls do
            // not recurse into each other.
            dest.Assign(*this);
            return;
        }
        TPersistent::AssignTo(dest);
    } catch (const Error& e) {
        throw Error(QualifyMessage(e.what()));
    }
}

std::string TLiveGUID::AsString() const
{
    // Thirty-eight characters plus the terminator fit exactly.
    char buf[39];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(value_.D1), static_cast<unsigned>(value_.D2), static_cast<unsigned>(value_.D3),
                  value_.D4[0], value_.D4[1], value_.D4[2], value_.D4[3], value_.D4[4], value_.D4[5], value_.D4[6],
                  value_.D4[7]);
    return std::string(buf, 38);
}

std::string TLiveGUID::QualifyMessage(const std::string& message) const
{
    const std::string_view name = ClassName();
    std::string result(trimmed(message));
    // The prefix check runs on the untrimmed message, while the result is trimmed; a message that
    // already starts with the name is not prefixed again.
    if (std::string_view(message).substr(0, name.size()) != name)
        result = std::string(name) + ": " + result;
    return result;
}

std::string NewSetId()
{
    std::string text = TLiveGUID::Create().AsString();
    std::string id;
    id.reserve(36);
    // Removing the braces leaves the 36 characters of the 8-4-4-4-12 form.
    for (char c : text)
        if (c != '{' && c != '}')
            id += c;
    return id;
}

} // namespace arvento
