#pragma once
// Runs a clean-up when the scope ends, on every way out (an exception too).
// Plain C++: the core and both front ends use it.
#include <utility>

namespace arvento {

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

} // namespace arvento
