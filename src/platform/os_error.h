#pragma once
// How the platform layer reports a failure of the OS: the system's own error
// code (errno; on Windows GetLastError(), or the Win32 code an NTSTATUS maps
// to) and the path it failed on. One shape for every call that can fail, so
// that a caller tests it, words it and names the path the same way
// everywhere. Above this layer failures become exceptions with the user's text.
#include <string>
#include <utility>

namespace arvento::platform {

// The OS's wording of an error code.
std::string osErrorText(int code);

// A failure, or none (code 0): `if (const OsError error = f())` reads as "if f failed".
struct OsError {
    int code = 0;
    std::string path; // where it failed; empty where the call names no path

    explicit operator bool() const { return code != 0; }
};

// A value, or the failure that kept it from being found.
template <typename T> class OsResult {
public:
    OsResult(T value)
        : value_(std::move(value))
    {}
    OsResult(OsError error)
        : error_(std::move(error))
    {}

    bool hasValue() const { return !error_; }
    explicit operator bool() const { return hasValue(); }
    // Meaningful only when there is one.
    const T& value() const { return value_; }
    const OsError& error() const { return error_; }
    T valueOr(T fallback) const { return hasValue() ? value_ : std::move(fallback); }

private:
    T value_ {};
    OsError error_;
};

} // namespace arvento::platform
