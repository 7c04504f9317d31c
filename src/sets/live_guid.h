#pragma once
// TLiveGUID: a GUID value with the conversions of the registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and of four 32-bit numbers.
#include <array>
#include <cstdint>
#include <string>

namespace arvento {

struct GUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::array<std::uint8_t, 8> D4 {};
    friend bool operator==(const GUID&, const GUID&) = default;
};

// Base of objects that copy themselves with Assign/AssignTo.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const char* ClassName() const { return "TPersistent"; }
    // Copies source into this object; the base rejects with
    // "Cannot assign a <source class> to a <this class>".
    virtual void Assign(const TPersistent& source);

protected:
    // Copies this object into dest; the base rejects as Assign does.
    virtual void AssignTo(TPersistent& dest) const;
};

class TLiveGUID : public TPersistent {
public:
    // A newly generated GUID (random, version-4 layout).
    // Throws Error "TLiveGUID: Error creating object" when the OS gives no random bytes.
    TLiveGUID();
    static TLiveGUID Create() { return TLiveGUID(); }
    // Copy of another object, which must be a TLiveGUID.
    explicit TLiveGUID(const TPersistent& other);
    TLiveGUID(const TLiveGUID& other);
    TLiveGUID& operator=(const TLiveGUID& other);
    explicit TLiveGUID(const GUID& value);
    // The registry form, trimmed of surrounding blanks first.
    static TLiveGUID FromString(const std::string& text);
    // Four-number form: D1; D2 (upper 16 bits) and D3 (lower); D4[0..3]; D4[4..7].
    static TLiveGUID FromIntegers(const std::array<std::int32_t, 4>& values);
    static TLiveGUID FromIntegers(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    // Each text trimmed, read as a 64-bit integer (decimal, or hexadecimal after
    // "$"), low 32 bits kept; then the four-number form.
    static TLiveGUID FromTexts(const std::array<std::string, 4>& texts);
    static TLiveGUID FromTexts(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    // Each text trimmed and given a leading "$" unless it has one; then as FromTexts.
    static TLiveGUID FromHexTexts(const std::array<std::string, 4>& texts);
    static TLiveGUID FromHexTexts(const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& d);

    const char* ClassName() const override { return "TLiveGUID"; }
    void Assign(const TPersistent& source) override;

    const GUID& Value() const { return value_; }
    // "{" + 8-4-4-4-12 upper-case hexadecimal digits + "}", 38 characters.
    std::string AsString() const;
    // The message trimmed; prefixed with "TLiveGUID: " unless it already begins
    // with the class name (case-sensitive).
    std::string QualifyMessage(const std::string& message) const;

protected:
    void AssignTo(TPersistent& dest) const override;

private:
    GUID value_;
};

// A new set identifier: a fresh GUID's text form without its braces
// (36 characters, upper-case hexadecimal, hyphens at 9, 14, 19 and 24).
std::string NewSetId();

} // namespace arvento
