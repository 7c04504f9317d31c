#pragma once
// Long loops in the core call a pump between entries and chunks so that the
// windows stay responsive. The windows pass one that processes pending GUI
// events; tests and tools pass an empty one.
#include <functional>

namespace arvento {

using Pump = std::function<void()>;

inline void runPump(const Pump& pump)
{
    if (pump)
        pump();
}

} // namespace arvento
