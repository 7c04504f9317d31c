// Fuzzes the set identifier class TLiveGUID through every form a value can be
// given in.
//
// The first byte picks the form, the rest is its argument:
//   0  the registry text form (the rest is the text);
//   1  four texts read as integers, ended by 0x1F bytes (missing ones empty);
//   2  four hexadecimal texts, the same way;
//   3  a GUID record (16 bytes, missing ones zero);
//   4  four 32-bit integers (16 bytes, the same way);
//   5  a message to qualify.
// A form either gives a value or refuses with an arvento::Error whose message
// begins with "TLiveGUID: "; nothing else may escape. Whether it refuses, and
// which value it gives, is checked against a plain reading of the documented
// rules written here. Every value given is then checked through all forms: its
// registry text is 38 characters of the form "{8-4-4-4-12}" in upper-case
// hexadecimal and parses back to the same value (also in lower case and with
// blanks around it), its four numbers and their decimal and hexadecimal texts
// give it back, and a copy holds it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/error.h"
#include "sets/live_guid.h"

using arvento::GUID;
using arvento::TLiveGUID;

namespace {

constexpr std::string_view kPrefix = "TLiveGUID: ";

// ---- A plain reading of the rules, independent of the class. ----

// Texts are trimmed of blanks and control characters at both ends.
std::string trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return std::string(s);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperText(std::string s)
{
    for (char& c : s)
        c = upper(c);
    return s;
}

std::string lowerText(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The registry form: "{" 8-4-4-4-12 hexadecimal digits "}".
bool isRegistryForm(std::string_view s)
{
    static constexpr std::string_view shape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (s.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (shape[i] == 'X' ? !isHexDigit(s[i]) : s[i] != shape[i])
            return false;
    return true;
}

// A 64-bit integer: decimal with an optional sign, or hexadecimal after "$"
// (up to 64 bits); the low 32 bits of it.
std::optional<std::uint32_t> integerText(const std::string& t)
{
    if (t.empty())
        return std::nullopt;
    unsigned __int128 v = 0;
    if (t[0] == '$') {
        if (t.size() == 1)
            return std::nullopt;
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (!isHexDigit(t[i]))
                return std::nullopt;
            const char c = upper(t[i]);
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
            if (v > UINT64_MAX)
                return std::nullopt;
        }
        return static_cast<std::uint32_t>(v);
    }
    std::size_t i = 0;
    const bool negative = t[0] == '-';
    if (t[0] == '-' || t[0] == '+')
        ++i;
    if (i == t.size())
        return std::nullopt;
    const unsigned __int128 limit
        = negative ? (static_cast<unsigned __int128>(1) << 63) : (static_cast<unsigned __int128>(1) << 63) - 1;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        v = v * 10 + static_cast<unsigned>(t[i] - '0');
        if (v > limit)
            return std::nullopt;
    }
    const auto low = static_cast<std::uint32_t>(v);
    return negative ? static_cast<std::uint32_t>(0u - low) : low;
}

// The four-number form's text: each number as 8 upper-case hexadecimal digits,
// hyphens before the 9th, 13th, 17th and 21st digit, braces around.
std::string fourNumberText(const std::array<std::uint32_t, 4>& n)
{
    char digits[33];
    std::snprintf(digits, sizeof digits, "%08X%08X%08X%08X", static_cast<unsigned>(n[0]), static_cast<unsigned>(n[1]),
                  static_cast<unsigned>(n[2]), static_cast<unsigned>(n[3]));
    const std::string d(digits, 32);
    return "{" + d.substr(0, 8) + "-" + d.substr(8, 4) + "-" + d.substr(12, 4) + "-" + d.substr(16, 4) + "-"
           + d.substr(20) + "}";
}

std::array<std::uint32_t, 4> fourNumbers(const GUID& g)
{
    auto bytes = [&](std::size_t at) {
        return static_cast<std::uint32_t>(g.D4[at]) << 24 | static_cast<std::uint32_t>(g.D4[at + 1]) << 16
               | static_cast<std::uint32_t>(g.D4[at + 2]) << 8 | g.D4[at + 3];
    };
    return {g.D1, static_cast<std::uint32_t>(g.D2) << 16 | g.D3, bytes(0), bytes(4)};
}

// ---- Running a form. ----

// The value a form gives, or the message it refused with.
struct Outcome {
    std::optional<GUID> value;
    std::string refusal;
};

template <typename F> Outcome attempt(F&& form)
{
    Outcome out;
    try {
        out.value = form().Value();
    } catch (const arvento::Error& e) {
        out.refusal = e.what();
        FUZZ_CHECK(std::string_view(out.refusal).substr(0, kPrefix.size()) == kPrefix);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected exception: %s\n", e.what());
        FUZZ_CHECK(false);
    }
    return out;
}

// The texts of forms 1 and 2: the reading refuses with the first text that is
// not an integer.
void checkTexts(const Outcome& got, const std::array<std::string, 4>& texts)
{
    std::array<std::uint32_t, 4> numbers {};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string t = trim(texts[i]);
        const std::optional<std::uint32_t> n = integerText(t);
        if (!n) {
            FUZZ_CHECK(!got.value);
            // The error's message is C text, so it ends at a zero byte of the
            // text; qualifying it then trims it.
            const std::string message = "'" + t + "' is not a valid integer value";
            FUZZ_CHECK(got.refusal == std::string(kPrefix) + trim(message.substr(0, message.find('\0'))));
            return;
        }
        numbers[i] = *n;
    }
    FUZZ_CHECK(got.value);
    FUZZ_CHECK(TLiveGUID(*got.value).AsString() == fourNumberText(numbers));
}

// Every form gives the value back.
void checkAllForms(const GUID& value)
{
    const TLiveGUID g(value);
    const std::string text = g.AsString();
    FUZZ_CHECK(isRegistryForm(text));
    FUZZ_CHECK(text == upperText(text));
    FUZZ_CHECK(TLiveGUID::FromString(text).Value() == value);
    FUZZ_CHECK(TLiveGUID::FromString(" \t" + lowerText(text) + "\r\n").Value() == value);

    const std::array<std::uint32_t, 4> n = fourNumbers(value);
    FUZZ_CHECK(text == fourNumberText(n));
    std::array<std::int32_t, 4> signedNumbers {};
    std::array<std::string, 4> decimal, hex, dollarHex;
    for (std::size_t i = 0; i < 4; ++i) {
        signedNumbers[i] = static_cast<std::int32_t>(n[i]);
        decimal[i] = std::to_string(signedNumbers[i]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(n[i]));
        hex[i] = buf;
        dollarHex[i] = "$" + hex[i];
    }
    FUZZ_CHECK(TLiveGUID::FromIntegers(signedNumbers).Value() == value);
    FUZZ_CHECK(TLiveGUID::FromIntegers(signedNumbers[0], signedNumbers[1], signedNumbers[2], signedNumbers[3]).Value()
               == value);
    FUZZ_CHECK(TLiveGUID::FromTexts(decimal).Value() == value);
    FUZZ_CHECK(TLiveGUID::FromTexts(dollarHex[0], decimal[1], dollarHex[2], decimal[3]).Value() == value);
    FUZZ_CHECK(TLiveGUID::FromHexTexts(hex).Value() == value);
    FUZZ_CHECK(TLiveGUID::FromHexTexts(hex[0], dollarHex[1], hex[2], dollarHex[3]).Value() == value);

    const arvento::TPersistent& asBase = g;
    FUZZ_CHECK(TLiveGUID(asBase).Value() == value);
    TLiveGUID copy(GUID {});
    copy.Assign(g);
    FUZZ_CHECK(copy.Value() == value);
}

std::array<std::string, 4> splitTexts(std::string_view rest)
{
    std::array<std::string, 4> texts;
    for (std::string& t : texts) {
        const std::size_t end = rest.find('\x1f');
        t = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
    }
    return texts;
}

std::array<std::uint8_t, 16> sixteenBytes(std::string_view rest)
{
    std::array<std::uint8_t, 16> b {};
    std::memcpy(b.data(), rest.data(), std::min(rest.size(), b.size()));
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    Outcome got;
    switch (data[0] % 6) {
    case 0: {
        const std::string text(rest);
        got = attempt([&] { return TLiveGUID::FromString(text); });
        const std::string t = trim(text);
        if (isRegistryForm(t)) {
            FUZZ_CHECK(got.value);
            FUZZ_CHECK(TLiveGUID(*got.value).AsString() == upperText(t));
        } else {
            FUZZ_CHECK(got.refusal == std::string(kPrefix) + "Invalid class string");
        }
        break;
    }
    case 1: {
        const std::array<std::string, 4> texts = splitTexts(rest);
        got = attempt([&] { return TLiveGUID::FromTexts(texts); });
        checkTexts(got, texts);
        FUZZ_CHECK(got.value
                   == attempt([&] { return TLiveGUID::FromTexts(texts[0], texts[1], texts[2], texts[3]); }).value);
        break;
    }
    case 2: {
        const std::array<std::string, 4> texts = splitTexts(rest);
        got = attempt([&] { return TLiveGUID::FromHexTexts(texts); });
        std::array<std::string, 4> dollar;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string t = trim(texts[i]);
            dollar[i] = !t.empty() && t[0] == '$' ? t : "$" + t;
        }
        checkTexts(got, dollar);
        FUZZ_CHECK(got.value
                   == attempt([&] { return TLiveGUID::FromHexTexts(texts[0], texts[1], texts[2], texts[3]); }).value);
        break;
    }
    case 3: {
        const std::array<std::uint8_t, 16> b = sixteenBytes(rest);
        GUID g;
        g.D1 = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16
               | static_cast<std::uint32_t>(b[2]) << 8 | b[3];
        g.D2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
        g.D3 = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
        for (std::size_t i = 0; i < 8; ++i)
            g.D4[i] = b[8 + i];
        got = attempt([&] { return TLiveGUID(g); });
        FUZZ_CHECK(got.value == g);
        break;
    }
    case 4: {
        const std::array<std::uint8_t, 16> b = sixteenBytes(rest);
        std::array<std::uint32_t, 4> n {};
        std::array<std::int32_t, 4> values {};
        for (std::size_t i = 0; i < 4; ++i) {
            n[i] = static_cast<std::uint32_t>(b[4 * i]) << 24 | static_cast<std::uint32_t>(b[4 * i + 1]) << 16
                   | static_cast<std::uint32_t>(b[4 * i + 2]) << 8 | b[4 * i + 3];
            values[i] = static_cast<std::int32_t>(n[i]);
        }
        got = attempt([&] { return TLiveGUID::FromIntegers(values); });
        FUZZ_CHECK(got.value);
        FUZZ_CHECK(TLiveGUID(*got.value).AsString() == fourNumberText(n));
        break;
    }
    default: {
        // Qualification: trimmed, and prefixed unless the message as given
        // begins with the class name (letter case counts).
        const std::string message(rest);
        const std::string qualified = TLiveGUID(GUID {}).QualifyMessage(message);
        const bool named = message.compare(0, 9, "TLiveGUID") == 0;
        FUZZ_CHECK(qualified == (named ? trim(message) : std::string(kPrefix) + trim(message)));
        return 0;
    }
    }
    if (got.value)
        checkAllForms(*got.value);
    return 0;
}
