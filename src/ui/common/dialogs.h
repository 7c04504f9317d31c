#pragma once
// Message boxes of the program: one place for their titles, icons, button
// order, default and cancel buttons, close-box result and placement, and a
// hook that lets tests answer them without a modal loop.
#include <QPoint>
#include <QString>
#include <functional>

#include "present/message_rules.h"

class QWidget;

namespace arvento::ui {

// The kinds, buttons (shown in a fixed order whatever order they are given
// in), results and EscapeResult, shared with the other front end.
using namespace present::message_boxes;

// A box titled by its kind ("Warning", "Error", "Information", "Confirmation"),
// centred on the screen. Enter chooses OK when present, else Yes; Escape
// chooses Cancel when present, else No, else OK; the close box gives Cancel.
int MessageDlg(const QString& text, DlgType type, MsgButtons buttons);
// As MessageDlg, with the box's top-left corner at (x, y) in screen
// coordinates; a negative coordinate leaves that axis centred on the screen.
int MessageDlgPos(const QString& text, DlgType type, MsgButtons buttons, int x, int y);
// A plain box titled with the application title, no icon, one OK button, centred.
void ShowMessage(const QString& text);
// The box for a failure that escaped a handler: titled "Arvento 2.3", error
// icon, the text followed by a full stop when its last character sorts after ".".
void ShowErrorBox(const QString& text);
// The error box's text for a failure message (the full-stop rule).
QString ErrorBoxText(const QString& message);

// --- test seam --------------------------------------------------------
// What a box shows, as handed to the hook.
struct ShownMessage {
    QString title;
    QString text;
    DlgType type = DlgType::Custom;
    MsgButtons buttons = 0;
    bool positioned = false; // MessageDlgPos with an offset
    int x = -1; // as requested; -1 = centred
    int y = -1;
    int result = mrNone;
};

// While a hook is set, no box is shown: the hook receives what the box would
// show and returns the result of the button pressed. Tests set one; the
// program never does. An empty hook restores the real boxes.
using MessageBoxHook = std::function<int(const ShownMessage& box)>;
void setMessageBoxHook(MessageBoxHook hook);

} // namespace arvento::ui
