#pragma once
// Runs a clean-up when the scope ends, on every way out (an exception too).
#include <utility>

namespace arvento::win32 {

template <class F> class AtExit {
public:
    explicit AtExit(F f)
        : f_(std::move(f))
    {}
    ~AtExit() { f_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    F f_;
};

} // namespace arvento::win32
