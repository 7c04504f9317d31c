#pragma once
// How the Windows front end makes its own windows: the editor's and the help
// window's top-level window of a class of their own, shown modal with their
// key preview, and the empty dialog in memory that a message box and the run
// window lay their controls out on.
#include <windows.h>

#include <functional>

#include "win32/common/message_loop.h"

namespace arvento::win32 {

// A window of class className (registered once, with the dialog face as its
// background), its client area width x height in 96-dpi pixels, centred over
// owner, owned by it. Its messages go to proc once it is made (never during
// its creation), and proc finds self in GWLP_USERDATA. nullptr when it could
// not be made.
HWND CreateOwnedWindow(HWND owner, const char* className, const char* caption, DWORD style, DWORD exStyle, SIZE client,
                       WNDPROC proc, void* self);

// Gives window its key preview, runs created (which makes its controls) and
// shows it modal over owner until done(); then destroys it and sets window to
// nullptr. The key preview is taken off on every way out.
void RunOwnedWindow(HWND& window, HWND owner, KeyPreview& preview, const std::function<void()>& created,
                    const std::function<bool()>& done);

// An empty dialog of this style made in memory: no menu, the dialog class, no
// title; its procedure makes the controls.
struct alignas(DWORD) EmptyDialogTemplate {
    DLGTEMPLATE dialog;
    WORD menu = 0;
    WORD windowClass = 0;
    WORD title = 0;
};
inline EmptyDialogTemplate EmptyDialog(DWORD style, DWORD exStyle)
{
    EmptyDialogTemplate memory {};
    memory.dialog.style = style;
    memory.dialog.dwExtendedStyle = exStyle;
    return memory;
}

} // namespace arvento::win32
