/*
 * Builds message boxes from an empty in-memory dialog template, creating the icon, text and
 * buttons in code. runBox fills a ShownMessage and either hands it to the test hook or runs the
 * dialog modally; boxProc lays the box out on WM_INITDIALOG and turns button, Escape and close
 * commands into results; keyFilter, installed only while a box runs, swallows the bare letter keys
 * of buttons that answer for every later question. Each button's control id is its result value,
 * which ties layout, command handling and the filter together.
 */
#include "win32/common/dialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "win32/common/app_title.h"
#include "win32/common/wide_text.h"
#include "win32/common/window_setup.h"

namespace arvento::win32 {

// A button's control identifier is its result, so the dialog manager's own
// IDOK and IDCANCEL (Enter, Escape) name OK and Cancel.
static_assert(mrOk == IDOK && mrCancel == IDCANCEL && mrYes == IDYES && mrNo == IDNO);

namespace {

// The tests' stand-in for the boxes; empty in the program.
MessageBoxHook& boxHook()
{
    // A function-local static, replaced by setMessageBoxHook and tested on every box.
    static MessageBoxHook hook;
    return hook;
}

// The box's own property: marks its window for the keyboard filter below.
constexpr const wchar_t* kBoxProperty = L"ArventoMessageBox";

// A box being shown: what it shows, its texts made wide, and its font.
struct Box {
    // A reference: the ShownMessage lives in runBox for the dialog's whole modal run.
    const ShownMessage& shown;
    std::wstring title;
    std::wstring text;
    HFONT font = nullptr;
};

int scaled(int pixels, UINT dpi)
{
    // E.g. 16 pixels at 144 dpi give 24.
    return MulDiv(pixels, static_cast<int>(dpi), 96);
}

UINT dpiOf(HWND window)
{
    HDC dc = GetDC(window);
    // Falls back to 96, no scaling, when no device context or value is got.
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(window, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96u;
}

SIZE textExtent(HWND window, HFONT font, const std::wstring& text, int maxWidth, bool wrap)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    // With DT_CALCRECT, DrawTextW only grows the rectangle to fit the text and draws nothing.
    RECT rect {0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : 0u));
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return SIZE {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE buttonTextExtent(HWND window, HFONT font, const std::wstring& caption)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect {0, 0, 0, 0};
    // A single line with no width limit, so the rectangle's width is the caption's full width.
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return SIZE {rect.right - rect.left, rect.bottom - rect.top};
}

// Lays the box out in pixels of the system's DPI: icon and text side by
// side, the buttons centred in a row below; the text wraps at half the
// screen's width.
void layOut(HWND dialog, Box& box)
{
    const UINT dpi = dpiOf(dialog);
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        box.font = CreateFontIndirectW(&metrics.lfMessageFont);
    if (!box.font)
        box.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    const int margin = scaled(16, dpi);
    const int bottomMargin = scaled(12, dpi);
    const int spacing = scaled(16, dpi);
    int left = margin;
    int bodyHeight = 0;

    LPCWSTR iconId = nullptr;
    switch (box.shown.type) {
    case DlgType::Warning:
        iconId = IDI_WARNING;
        break;
    case DlgType::Error:
        iconId = IDI_ERROR;
        break;
    case DlgType::Information:
        iconId = IDI_INFORMATION;
        break;
    case DlgType::Confirmation:
        iconId = IDI_QUESTION;
        break;
    case DlgType::Custom:
        break;
    }
    // Custom boxes have no icon, so their text starts at the margin.
    if (iconId) {
        const int size = GetSystemMetrics(SM_CXICON);
        HWND icon = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin, size, size,
                                    dialog, nullptr, instance, nullptr);
        SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconId)), 0);
        left += size + scaled(14, dpi);
        bodyHeight = size;
    }

    const int maxWidth = GetSystemMetrics(SM_CXSCREEN) / 2;
    SIZE extent = textExtent(dialog, box.font, box.text, maxWidth, false);
    // Measured unwrapped first; only text reaching half the screen's width, within 4 pixels, is
    // measured again with word breaks, so shorter text keeps its own lines.
    const bool wrap = extent.cx >= maxWidth - 4;
    if (wrap)
        extent = textExtent(dialog, box.font, box.text, maxWidth, true);
    // Two pixels wider than measured, capped at half the screen; e.g. 300 measured gives 302.
    const int textWidth = std::min<int>(maxWidth, extent.cx + 2);
    HWND label = CreateWindowExW(0, L"STATIC", box.text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFT, left,
                                 margin, textWidth, extent.cy, dialog, nullptr, instance, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
    // The body is as tall as the taller of the icon and the text.
    bodyHeight = std::max<int>(bodyHeight, extent.cy);

    // The buttons: at least 75 pixels wide, 8 apart, centred.
    struct Placed {
        present::ButtonKind kind;
        std::wstring caption;
        int width;
    };
    std::vector<Placed> row;
    const int buttonHeight = scaled(23, dpi);
    const int gap = scaled(8, dpi);
    int rowWidth = 0;
    for (const present::ButtonKind& kind : present::ButtonsShown(box.shown.buttons)) {
        std::wstring caption = Wide(kind.caption);
        const int width
            = std::max<int>(scaled(75, dpi), buttonTextExtent(dialog, box.font, caption).cx + scaled(16, dpi));
        rowWidth += (row.empty() ? 0 : gap) + width;
        row.push_back({kind, std::move(caption), width});
    }
    // Wide enough for either the icon and text or the button row, each with a margin on both
    // sides.
    const int clientWidth = std::max(left + textWidth + margin, rowWidth + 2 * margin);
    const int buttonTop = margin + bodyHeight + spacing;
    const int clientHeight = buttonTop + buttonHeight + bottomMargin;
    // The result Enter gives; its button gets the default style and the focus.
    const int def = present::EnterResult(box.shown.buttons);
    // E.g. a client 400 wide with a 250-pixel row starts the buttons at x 75.
    int x = (clientWidth - rowWidth) / 2;
    HWND focus = nullptr;
    for (const Placed& placed : row) {
        const bool isDefault = placed.kind.result == def;
        HWND button
            = CreateWindowExW(0, L"BUTTON", placed.caption.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
                              buttonTop, placed.width, buttonHeight, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(placed.kind.result)), instance, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
        if (isDefault)
            focus = button;
        x += placed.width + gap;
    }
    // DM_SETDEFID makes Enter send the default button's id as a command.
    if (def != mrNone)
        SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(def), 0);

    RECT frame {0, 0, clientWidth, clientHeight};
    // Turns the client size into the window size, adding caption and borders.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // A negative requested coordinate centres the box on the screen.
    const int left0 = box.shown.x >= 0 ? box.shown.x : (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top0 = box.shown.y >= 0 ? box.shown.y : (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(dialog, nullptr, left0, top0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(dialog, box.title.c_str());
    if (focus)
        SetFocus(focus);
}

INT_PTR CALLBACK boxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* box = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetPropW(dialog, kBoxProperty, reinterpret_cast<HANDLE>(box));
        layOut(dialog, *box);
        // FALSE because layOut has already put the focus on the default button.
        return FALSE; // the focus is set
    }
    case WM_COMMAND: {
        const auto* box = reinterpret_cast<const Box*>(GetWindowLongPtrW(dialog, DWLP_USER));
        const int id = LOWORD(wParam);
        // Escape reaches a dialog as IDCANCEL, with or without a Cancel button.
        if (id == IDCANCEL && !(box->shown.buttons & mbCancel)) {
            EndDialog(dialog, EscapeResult(box->shown.buttons));
            return TRUE;
        }
        // Only ids of buttons this box shows end it; other commands fall through.
        for (const present::ButtonKind& kind : present::ButtonsShown(box->shown.buttons)) {
            if (kind.result == id) {
                EndDialog(dialog, id);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_CLOSE: // the close box and Alt+F4
        // The close box gives its own result, not any button's.
        EndDialog(dialog, present::kCloseBoxResult);
        return TRUE;
    case WM_DESTROY:
        // Removing the marker stops the key filter from treating this window as a box.
        RemovePropW(dialog, kBoxProperty);
        return FALSE;
    default:
        return FALSE;
    }
}

// Keys on their way to a box: the letter of a button that answers for every
// later question presses it only with Alt, as the other front end does.
LRESULT CALLBACK keyFilter(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<MSG*>(lParam);
    // Only characters passing through a dialog's modal loop are looked at.
    if (code == MSGF_DIALOGBOX && message && message->message == WM_CHAR) {
        HWND dialog = GetAncestor(message->hwnd, GA_ROOT);
        if (dialog && GetPropW(dialog, kBoxProperty)) {
            // The typed character is upper-cased before it is compared with each button's letter.
            const wint_t letter = std::towupper(static_cast<wint_t>(message->wParam));
            // ~0u lists every button kind; only those marked forAll and present in this box by
            // control id are checked.
            for (const present::ButtonKind& kind : present::ButtonsShown(~0u)) {
                if (!kind.forAll || !GetDlgItem(dialog, kind.result))
                    continue;
                const char own = present::LetterOf(kind);
                // Returning TRUE swallows the character, so a bare letter does not press the
                // button; Alt combinations arrive as WM_SYSCHAR and pass.
                if (own && static_cast<wint_t>(static_cast<unsigned char>(own)) == letter)
                    return TRUE;
            }
        }
    }
    // Every other message goes on to later hooks and the dialog.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

int runBox(HWND owner, const std::string& title, const std::string& text, DlgType type, MsgButtons buttons, int x,
           int y)
{
    ShownMessage shown;
    shown.title = title;
    shown.text = text;
    shown.type = type;
    shown.buttons = buttons;
    shown.x = present::RequestedCoordinate(x);
    shown.y = present::RequestedCoordinate(y);
    // With a hook set, no window appears and the hook's answer is the result.
    if (const MessageBoxHook& hook = boxHook())
        return hook(shown);

    Box box {shown, Wide(title), Wide(text)};

    // layOut makes its controls in pixels.
    EmptyDialogTemplate memory = EmptyDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME);

    // A thread-local filter, installed only for the modal run and removed once it returns.
    HHOOK filter = SetWindowsHookExW(WH_MSGFILTER, keyFilter, nullptr, GetCurrentThreadId());
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &memory.dialog, owner, boxProc,
                                                   reinterpret_cast<LPARAM>(&box));
    if (filter)
        UnhookWindowsHookEx(filter);
    // Only a font made by CreateFontIndirectW is deleted; the stock font is left alone.
    if (box.font && box.font != GetStockObject(DEFAULT_GUI_FONT))
        DeleteObject(box.font);
    // A failed run, 0 or -1, is reported as the close box result.
    return result > 0 ? static_cast<int>(result) : present::kCloseBoxResult;
}

} // namespace

int MessageDlgPos(HWND owner, const std::string& text, DlgType type, MsgButtons buttons, int x, int y)
{
    // The box's title follows its type.
    return runBox(owner, present::TitleFor(type), text, type, buttons, x, y);
}

void ShowMessage(HWND owner, const std::string& text)
{
    // No icon, a single OK button, centred on the screen.
    runBox(owner, kApplicationTitle, text, DlgType::Custom, mbOK, -1, -1);
}

void ShowErrorBox(HWND owner, const std::string& text)
{
    // Titled with the application title but carrying the error icon.
    runBox(owner, kApplicationTitle, present::ErrorBoxText(text), DlgType::Error, mbOK, -1, -1);
}

void setMessageBoxHook(MessageBoxHook hook)
{
    // Setting an empty hook makes runBox show real boxes again.
    boxHook() = std::move(hook);
}

} // namespace arvento::win32
