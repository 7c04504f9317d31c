/*
 * Computes message box behaviour from a button mask. The kButtons table fixes each button's
 * left-to-right place, caption and result, and the order, Enter and letter rules all read that
 * table, so every front end agrees.
 */
#include "present/message_rules.h"

#include <cstring>

#include "platform/ascii.h"

namespace arvento::present {

namespace {

// The order in which buttons stand, whatever order they were asked for in.
constexpr ButtonKind kButtons[] = {
    {mbYes, "&Yes", mrYes, false},
    {mbNo, "&No", mrNo, false},
    {mbOK, "OK", mrOk, false},
    {mbCancel, "Cancel", mrCancel, false},
    {mbAbort, "&Abort", mrAbort, false},
    {mbRetry, "&Retry", mrRetry, false},
    {mbIgnore, "&Ignore", mrIgnore, false},
    {mbAll, "&All", mrAll, true},
    {mbNoToAll, "N&o to All", mrNoToAll, true},
    {mbYesToAll, "Yes to &All", mrYesToAll, true},
    {mbHelp, "&Help", mrHelp, false},
};

} // namespace

int message_boxes::EscapeResult(MsgButtons buttons)
{
    // The tests run in this order, so a box with both Cancel and No gives Cancel. A box with none
    // of the three still gives Cancel, as the close box does.
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

std::vector<ButtonKind> ButtonsShown(MsgButtons buttons)
{
    std::vector<ButtonKind> shown;
    for (const ButtonKind& kind : kButtons)
        if (buttons & kind.button)
            shown.push_back(kind);
    return shown;
}

int EnterResult(MsgButtons buttons)
{
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbYes)
        return mrYes;
    // With neither OK nor Yes, the first button in table order wins: mbNo | mbCancel gives mrNo,
    // because No stands before Cancel.
    for (const ButtonKind& kind : kButtons)
        if (buttons & kind.button)
            return kind.result;
    return mrNone;
}

char LetterOf(const ButtonKind& kind)
{
    const char* amp = std::strchr(kind.caption, '&');
    // A caption without '&', or ending in one, has no letter: "OK" and "Cancel" give 0, while "N&o
    // to All" gives 'O'.
    if (!amp || amp[1] == '\0')
        return 0;
    return static_cast<char>(platform::asciiUpper(static_cast<unsigned char>(amp[1])));
}

std::string TitleFor(DlgType type)
{
    switch (type) {
    case DlgType::Warning:
        return "Warning";
    case DlgType::Error:
        return "Error";
    case DlgType::Information:
        return "Information";
    case DlgType::Confirmation:
        return "Confirmation";
    case DlgType::Custom:
        break;
    }
    // Custom, and any value outside the listed kinds, leaves the switch and takes the application
    // title.
    return kApplicationTitle;
}

std::string ErrorBoxText(const std::string& message)
{
    // Only the last byte is compared: "Disk full" becomes "Disk full.", while "Done." and "Stop!"
    // stay as they are, since '!' sorts before '.'. An empty message is returned unchanged.
    if (!message.empty() && WantsFullStop(static_cast<unsigned char>(message.back())))
        return message + '.';
    return message;
}

} // namespace arvento::present
