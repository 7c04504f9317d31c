#pragma once
// Message boxes of the Windows front end: one place for their titles, icons,
// button order, default and cancel buttons, close-box result and placement,
// and a hook that lets tests answer them without a modal loop. Texts are
// UTF-8 bytes (the process code page is UTF-8); lines are parted by CR LF.
#include <windows.h>

#include <functional>
#include <string>

#include "present/message_rules.h"

namespace arvento::win32 {

// The kinds, buttons (shown in a fixed order whatever order they are given
// in), results and EscapeResult, shared with the other front end.
using namespace present::message_boxes;

// A box titled by its kind ("Warning", "Error", "Information",
// "Confirmation"), owned by owner, its top-left corner at (x, y) in screen
// pixels; a negative coordinate leaves that axis centred on the screen.
// Enter chooses OK when present, else Yes; Escape chooses Cancel when
// present, else No, else OK; the close box gives Cancel.
int MessageDlgPos(HWND owner, const std::string& text, DlgType type, MsgButtons buttons, int x = -1, int y = -1);
// A plain box titled with the application title, no icon, one OK button, centred.
void ShowMessage(HWND owner, const std::string& text);
// The box for a failure that escaped a handler: titled "Arvento 2.3", error
// icon, the text followed by a full stop when its last character sorts after ".".
void ShowErrorBox(HWND owner, const std::string& text);

// --- test seam --------------------------------------------------------
struct ShownMessage {
    std::string title;
    std::string text;
    DlgType type = DlgType::Custom;
    MsgButtons buttons = 0;
    int x = -1;
    int y = -1;
};
// While a hook is set, no box is shown: the hook receives what the box would
// show and returns the result of the button pressed. An empty hook restores
// the real boxes.
using MessageBoxHook = std::function<int(const ShownMessage& box)>;
void setMessageBoxHook(MessageBoxHook hook);

} // namespace arvento::win32
