#pragma once
// The message loops of the Windows front end: the program's own, a modal
// window's and a command's wait for its worker all hand a message on the same
// way, so the dialog keys (Tab, the arrows, Enter, Escape) and a window's key
// preview work in each of them.
#include <windows.h>

#include <functional>

namespace arvento::win32 {

// A window that sees the keys pressed in it before its focused control does.
class KeyPreview {
public:
    virtual ~KeyPreview() = default;
    // True when the key was taken.
    virtual bool FormKeyDown(const MSG& key) = 0;
};
// Set while the window lives; nullptr takes it off.
void SetKeyPreview(HWND window, KeyPreview* preview);

// Hands one message to its window: the key preview of its top-level window
// first, then that window's dialog keys, then the window procedure.
void DispatchOne(MSG& msg);

// Shows window modal over owner: owner takes no input until done() is true or
// window is gone; owner is enabled again before this returns (before the
// caller destroys window, so the focus goes back to owner). WM_QUIT ends the
// loop and is posted again for the loop outside.
void RunModal(HWND window, HWND owner, const std::function<bool()>& done);

} // namespace arvento::win32
