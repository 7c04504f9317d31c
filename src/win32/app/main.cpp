// Arvento for Windows: one running copy per user, the main window, the
// message loop. The set file lies beside the executable.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>
#include <optional>

#include "platform/instance_lock.h"
#include "win32/common/error_guard.h"
#include "win32/common/message_loop.h"
#include "win32/main/TForm1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand)
{
    // Checked before any window exists, so a second copy ends without a trace.
    std::optional<arvento::platform::InstanceLock> lock(std::in_place, "Arvento");
    if (lock->state() == arvento::platform::InstanceLock::State::HeldElsewhere)
        return 0;

    INITCOMMONCONTROLSEX controls {sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The shell's folder browser needs OLE on this thread.
    const HRESULT ole = ::OleInitialize(nullptr);

    bool leftBehind = false;
    {
        arvento::win32::TForm1 form;
        arvento::win32::Guard(nullptr, [&] { form.Show(showCommand); });
        if (form.Handle()) {
            MSG msg;
            while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
                arvento::win32::DispatchOne(msg);
        }
        leftBehind = form.WorkLeftBehind();
        if (leftBehind) {
            // A walk or copy is stuck on a drive that may never answer: the
            // window is closed and its position saved, so the program ends
            // now instead of waiting, and a new copy may start at once.
            lock.reset();
            std::_Exit(0);
        }
    }
    if (SUCCEEDED(ole))
        ::OleUninitialize();
    return 0;
}
