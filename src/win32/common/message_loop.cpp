/*
 * Hands every message down one path. A key-down goes first to the KeyPreview stored as a property
 * on its top-level window, then to that window's dialog-key handling, then to the window
 * procedure. RunModal drives this path, with the owner disabled, until its done test passes or the
 * window is gone.
 */
#include "win32/common/message_loop.h"

namespace arvento::win32 {

namespace {

constexpr const char* kKeyPreviewProperty = "Arvento.KeyPreview";

} // namespace

void SetKeyPreview(HWND window, KeyPreview* preview)
{
    if (preview)
        ::SetPropA(window, kKeyPreviewProperty, preview);
    else
        ::RemovePropA(window, kKeyPreviewProperty);
}

void DispatchOne(MSG& msg)
{
    // GA_ROOT finds the top-level window, so a key typed in any child control reaches its form's
    // preview and dialog keys.
    const HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            if (auto* preview = static_cast<KeyPreview*>(::GetPropA(root, kKeyPreviewProperty));
                preview && preview->FormKeyDown(msg))
                return;
        }
        if (::IsDialogMessageA(root, &msg))
            return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
}

void RunModal(HWND window, HWND owner, const std::function<bool()>& done)
{
    // Remembered so that an owner already disabled, as under a nested modal window, stays disabled
    // after this returns.
    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (owner)
        ::EnableWindow(owner, FALSE);
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    MSG msg;
    while (!done() && ::IsWindow(window)) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        // GetMessageA returns -1 on error, and that is treated like WM_QUIT here.
        if (got <= 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchOne(msg);
    }
    if (owner && ownerWasEnabled)
        ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(window) && ::GetActiveWindow() == window)
        ::SetActiveWindow(owner);
}

} // namespace arvento::win32
