#pragma once
// Every event handler runs inside Guard: a failure that escapes it is shown in
// the error box and the program goes on. Exceptions never unwind through Qt's
// own frames.
#include <exception>
#include <utility>

namespace arvento::ui {

void ReportEscapedError(const std::exception& error);
void ReportUnknownError();

template <class F> void Guard(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        ReportEscapedError(error);
    } catch (...) {
        ReportUnknownError();
    }
}

// A slot for connect(): the member function runs inside Guard.
template <class T> auto Guarded(T* object, void (T::*handler)())
{
    return [object, handler] { Guard([&] { (object->*handler)(); }); };
}

} // namespace arvento::ui
