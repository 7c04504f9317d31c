#pragma once
// Runs an action on the window thread when poked from any thread (a worker's
// mailbox wake), at most once per gap: pokes in between are taken together by
// one run when the gap is over. A message-only window of its own receives the
// pokes, so no window procedure of the program needs to know about it.
#include <windows.h>

#include <chrono>
#include <functional>

namespace arvento::win32 {

class Throttle {
public:
    // Made on the window thread, which then runs the action.
    explicit Throttle(std::function<void()> action, std::chrono::milliseconds gap = std::chrono::milliseconds(15));
    ~Throttle();
    Throttle(const Throttle&) = delete;
    Throttle& operator=(const Throttle&) = delete;

    // Any thread: the action runs soon on the window thread.
    void poke();

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void poked();
    void run();

    std::function<void()> action_;
    std::chrono::milliseconds gap_;
    std::chrono::steady_clock::time_point last_ {};
    bool ran_ = false;
    bool timerOn_ = false;
    HWND hwnd_ = nullptr;
};

} // namespace arvento::win32
