/*
 * Gathers pokes from any thread into paced runs on the thread that made the object. poke posts a
 * private message to a message-only window, whose procedure calls poked. poked either runs the
 * action at once or arms a one-shot timer for what is left of the gap. run stamps the time before
 * it calls the action.
 */
#include "win32/common/throttle.h"

namespace arvento::win32 {

namespace {

constexpr const char* kClassName = "ArventoThrottle";
constexpr UINT kPoke = WM_APP + 1;
constexpr UINT_PTR kTimer = 1;

} // namespace

Throttle::Throttle(std::function<void()> action, std::chrono::milliseconds gap)
    : action_(std::move(action))
    , gap_(gap)
{
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA cls {};
    if (!::GetClassInfoA(instance, kClassName, &cls)) {
        cls.lpfnWndProc = &Throttle::windowProc;
        cls.hInstance = instance;
        cls.lpszClassName = kClassName;
        ::RegisterClassA(&cls);
    }
    // HWND_MESSAGE makes a window that is never shown and only receives messages. The pointer
    // stored in GWLP_USERDATA lets the static procedure reach this object.
    hwnd_ = ::CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Throttle::~Throttle()
{
    ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
}

void Throttle::poke()
{
    ::PostMessageA(hwnd_, kPoke, 0, 0);
}

void Throttle::poked()
{
    // While a timer is armed, further pokes are absorbed by the run that timer will make.
    if (timerOn_)
        return;
    const auto since = std::chrono::steady_clock::now() - last_;
    if (!ran_ || since >= gap_) {
        run();
        return;
    }
    // Example: with a 15 ms gap and the last run 6 ms ago, wait = 9 + 1 = 10 ms. The added
    // millisecond covers the truncation to whole milliseconds.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(gap_ - since).count() + 1;
    timerOn_ = ::SetTimer(hwnd_, kTimer, static_cast<UINT>(wait), nullptr) != 0;
    // If no timer could be made, the action runs now instead of being dropped.
    if (!timerOn_)
        run();
}

void Throttle::run()
{
    last_ = std::chrono::steady_clock::now();
    ran_ = true;
    action_();
}

LRESULT CALLBACK Throttle::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null once the destructor has cleared it, so messages arriving late get only default
    // handling.
    auto* self = reinterpret_cast<Throttle*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && message == kPoke) {
        self->poked();
        return 0;
    }
    if (self && message == WM_TIMER && wParam == kTimer) {
        ::KillTimer(hwnd, kTimer);
        self->timerOn_ = false;
        self->run();
        return 0;
    }
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace arvento::win32
