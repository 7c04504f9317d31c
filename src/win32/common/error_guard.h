#pragma once
// Every event handler runs inside Guard: a failure that escapes it is shown in
// the error box and the program goes on. Exceptions never unwind through the
// system's window procedures.
#include <windows.h>

#include <exception>
#include <utility>

#include "win32/common/dialogs.h"

namespace arvento::win32 {

template <class F> void Guard(HWND owner, F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        ShowErrorBox(owner, error.what());
    } catch (...) {
        ShowErrorBox(owner, "Unknown error");
    }
}

} // namespace arvento::win32
