#pragma once
// The message boxes' rules, which each front end only draws: the kinds and
// the titles they give, the buttons in the order they stand whatever order
// they are asked for in, which result Enter, Escape and the close box give,
// which letters answer without Alt, and the error box's full stop. Texts are
// UTF-8 bytes.
#include <span>
#include <string>
#include <vector>

namespace arvento::present {

// The application title: the main window's caption, the plain message box's
// and the error box's title.
inline constexpr const char* kApplicationTitle = "Arvento 2.3";

// The names the windows ask for boxes in; each front end brings them into
// its own namespace, so a window writes mbYes and mrYes as it always has.
namespace message_boxes {

enum class DlgType { Warning, Error, Information, Confirmation, Custom };

enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using MsgButtons = unsigned;

// The Win32 front end uses a button's result as its control identifier
// (mrOk and mrCancel are IDOK and IDCANCEL): the numbers stay.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrHelp = 11,
};

// The result Escape gives a box with these buttons: Cancel when present, else
// No, else OK.
int EscapeResult(MsgButtons buttons);

} // namespace message_boxes

using namespace message_boxes;

struct ButtonKind {
    MsgButton button;
    // With "&" before the underlined letter.
    const char* caption;
    ModalResult result;
    // Answers every later question too: its letter alone does not press it.
    bool forAll;
};

// The buttons a box with these buttons shows, left to right.
std::vector<ButtonKind> ButtonsShown(MsgButtons buttons);

// The default button's result, which Enter gives: OK when present, else Yes,
// else the first button; mrNone for a box without buttons.
int EnterResult(MsgButtons buttons);

// The close box (and Alt+F4) gives Cancel, whatever the buttons.
inline constexpr int kCloseBoxResult = mrCancel;

// The letter (upper case) that presses the button without Alt; 0 for none.
char LetterOf(const ButtonKind& kind);

// "Warning", "Error", "Information", "Confirmation"; a Custom box carries the
// application title.
std::string TitleFor(DlgType type);

// A coordinate of MessageDlgPos as the box is placed: a negative one leaves
// that axis centred on the screen (-1).
inline int RequestedCoordinate(int coordinate)
{
    return coordinate >= 0 ? coordinate : -1;
}

// The error box adds a full stop after a text whose last character sorts
// after "." (a character code or, for UTF-8 bytes, the last byte).
inline bool WantsFullStop(char32_t last)
{
    return last > U'.';
}
std::string ErrorBoxText(const std::string& message);

} // namespace arvento::present
