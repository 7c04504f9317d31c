/*
 * Makes and runs the program's own modal windows. CreateOwnedWindow registers the class on first
 * use, sizes the frame from the wanted client size and centres it over the owner. RunOwnedWindow
 * then attaches the key preview, lets the caller build the controls, runs the modal loop and
 * destroys the window.
 */
#include "win32/common/window_setup.h"

#include "platform/at_exit.h"
#include "win32/common/layout.h"

namespace arvento::win32 {

HWND CreateOwnedWindow(HWND owner, const char* className, const char* caption, DWORD style, DWORD exStyle, SIZE client,
                       WNDPROC proc, void* self)
{
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA cls {};
    if (!::GetClassInfoA(instance, className, &cls)) {
        // The class procedure is DefWindowProcA, so messages during creation get default handling.
        // proc is installed only after CreateWindowExA returns, and the self pointer is stored
        // before it.
        cls.lpfnWndProc = ::DefWindowProcA;
        cls.hInstance = instance;
        cls.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        // COLOR_BTNFACE + 1 is the system-colour form that hbrBackground takes, which gives the
        // dialog face.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        cls.lpszClassName = className;
        ::RegisterClassA(&cls);
    }
    const SIZE frame = FrameSizeFor(style, exStyle, client.cx, client.cy);
    const POINT at = CentredOver(owner, frame);
    HWND window = ::CreateWindowExA(exStyle, className, caption, style, at.x, at.y, frame.cx, frame.cy, owner, nullptr,
                                    instance, nullptr);
    if (!window)
        return nullptr;
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return window;
}

void RunOwnedWindow(HWND& window, HWND owner, KeyPreview& preview, const std::function<void()>& created,
                    const std::function<bool()>& done)
{
    SetKeyPreview(window, &preview);
    AtExit noPreview([&window] { SetKeyPreview(window, nullptr); });
    created();
    RunModal(window, owner, done);
    ::DestroyWindow(window);
    // Clears the caller's handle, so an owner such as the editor sees nullptr afterwards and does
    // not destroy the window a second time.
    window = nullptr;
}

} // namespace arvento::win32
