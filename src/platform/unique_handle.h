#pragma once
// An open file descriptor (POSIX) or kernel handle (Windows) with one owner,
// who closes it by going away: no way out of a function can leak one. Where
// the moment of closing matters (before a rename, or to hear what the close
// itself reports), the owner closes it then with close() or reset().
#include <cstdint>
#include <utility>

namespace arvento::platform {

#ifdef _WIN32
using NativeHandle = void*; // HANDLE, without <windows.h> in every header
#else
using NativeHandle = int;
#endif

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(NativeHandle h)
        : h_(h)
    {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept
        : h_(other.release())
    {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    // On Windows a null handle counts as none too, as some calls give one.
    bool valid() const;
    NativeHandle get() const { return h_; }
    // Gives the handle up to the caller, who closes it.
    NativeHandle release() { return std::exchange(h_, none()); }
    // Closes the one held, if any, and holds `h` instead.
    void reset(NativeHandle h = none());
    // Closes the one held now: 0, or the error code the close reported (a
    // network file system can report a failed write only here). An
    // interrupted close on POSIX has closed the descriptor and counts as done.
    int close();

    static NativeHandle none();

private:
    // The system's close, per platform: 0, or the error code.
    static int closeNative(NativeHandle h);

    NativeHandle h_ = none();
};

} // namespace arvento::platform
