/*
 * Builds and runs the modal run window: an empty dialog template gets its child controls from the
 * kControls table, scaled from 96 DPI to the screen's DPI, and the loop in run() pumps messages
 * until closeIfAllowed sets closed_. Buttons, timers and list events go to
 * present::RunWindowRules, which is given the window as its RunWindowView and a mailbox whose wake
 * posts kTakeMessage from the worker thread. handle() turns those wakes into at most one Take per
 * 15 ms. The pending paths live in a deque, while the list box holds only their count and draws
 * each row from it by index. Before the window is destroyed the wake is cleared, so the worker
 * stops posting to it.
 */
#include "win32/run/run_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "present/run_window_rules.h"
#include "win32/common/dialogs.h"
#include "win32/common/wide_text.h"
#include "win32/common/window_setup.h"
#include "win32/run/run_window_ids.h"

namespace arvento::win32 {

namespace {

using namespace run_ids;

// The window as specified, in pixels at 96 DPI, and the run report below it.
constexpr int kFormWidth = 472;
constexpr int kFormHeight = 412;
// The report controls start at the bottom edge of the specified client area, so they lie outside
// the window until setClientHeight makes it taller.
constexpr int kReportTop = kFormHeight;
constexpr int kReportListHeight = 120;

// The session's wake, posted from its worker; taken at most every 15 ms.
constexpr UINT kTakeMessage = WM_APP + 1;
// Shown and painted: the listing starts.
constexpr UINT kActivateMessage = WM_APP + 2;
// Timer identifiers: kTakeTimer fires once to run a take that the throttle put off, and
// kWatchTimer repeats every 250 ms to call WatchDrive.
constexpr UINT_PTR kTakeTimer = 1;
constexpr UINT_PTR kWatchTimer = 2;
constexpr auto kTakeInterval = std::chrono::milliseconds(15);

// One child control. Coordinates and sizes are in 96-DPI pixels and go through scaled() when the
// control is created.
struct ControlLayout {
    int id;
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style;
    int x, y, width, height;
};

// In tab order first (the list, the buttons, the group box, the overall
// bar), then the labels. Positions are the window's; those in the group box
// are its offsets plus the box's corner (8, 249).
constexpr int kBoxX = 8;
constexpr int kBoxY = 249;
// create() makes the controls in this order, so the Tab key moves through them in this order.
const ControlLayout kControls[] = {
    {ListBox1, L"LISTBOX", L"",
     WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 8, 27,
     456, 199},
    {Button4, L"BUTTON", L"&Start", WS_TABSTOP | BS_PUSHBUTTON, 8, 377, 100, 25},
    {Button1, L"BUTTON", L"St&op/Pause", WS_TABSTOP | BS_PUSHBUTTON, 129, 377, 100, 25},
    {Button3, L"BUTTON", L"&Close", WS_TABSTOP | BS_PUSHBUTTON, 389, 377, 75, 25},
    {GroupBox2, L"BUTTON", L"Stats", BS_GROUPBOX, kBoxX, kBoxY, 456, 115},
    {ProgressBar2, PROGRESS_CLASSW, L"", 0, 18, 321, 436, 17},
    {Label6, L"STATIC", L"Running set :", SS_NOPREFIX | SS_LEFTNOWORDWRAP, 8, 8, 64, 13},
    {Label9, L"STATIC", L"", SS_NOPREFIX | SS_ENDELLIPSIS, 78, 8, 381, 13},
    {Label10, L"STATIC", L"Double-click to open file ", SS_NOPREFIX | SS_LEFTNOWORDWRAP, 178, 233, 116, 13},
    {Label3, L"STATIC", L"Current file :", SS_NOPREFIX | SS_LEFTNOWORDWRAP, kBoxX + 8, kBoxY + 16, 61, 13},
    {Label4, L"STATIC", L"", SS_NOPREFIX | SS_LEFTNOWORDWRAP, kBoxX + 75, kBoxY + 16, 3, 13},
    {ProgressBar1, PROGRESS_CLASSW, L"", 0, kBoxX + 10, kBoxY + 32, 436, 17},
    {Label5, L"STATIC", L"Total process :", SS_NOPREFIX | SS_LEFTNOWORDWRAP, kBoxX + 8, kBoxY + 53, 71, 13},
    {Label7, L"STATIC", L"Data to copy :", SS_NOPREFIX | SS_LEFTNOWORDWRAP, kBoxX + 87, kBoxY + 92, 69, 13},
    {Label8, L"STATIC", L"0 MB", SS_NOPREFIX | SS_LEFTNOWORDWRAP, kBoxX + 162, kBoxY + 92, 23, 13},
    {Label11, L"STATIC", L"Files to copy :", SS_NOPREFIX | SS_LEFTNOWORDWRAP, kBoxX + 255, kBoxY + 92, 67, 13},
    {Label12, L"STATIC", L"", SS_NOPREFIX | SS_LEFTNOWORDWRAP, kBoxX + 328, kBoxY + 92, 3, 13},
    {WaitingLabel, L"STATIC", L"", SS_NOPREFIX | SS_PATHELLIPSIS, 8, 364, 456, 13},
    {ReportLabel, L"STATIC", L"", SS_NOPREFIX | SS_LEFTNOWORDWRAP, 8, kReportTop, 456, 16},
    {ReportList, L"EDIT", L"",
     WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 8,
     kReportTop + 20, 456, kReportListHeight},
};

// The labels sized to their text in the window's font when it is created.
constexpr int kFittedLabels[] = {Label6, Label10, Label3, Label5, Label7, Label8, Label11};

// Uses the screen's vertical DPI. It falls back to 96 when no screen DC is available or the value
// is not positive, so scaled() never multiplies by zero.
int systemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// "0.00 MB": two decimals, the user's decimal separator, no group separator.
std::string megabytesText(double megabytes)
{
    char number[64];
    // "%.2f" rounds and adds no grouping, so 1234.567 gives "1234.57".
    std::snprintf(number, sizeof number, "%.2f", megabytes);
    std::string text = number;
    wchar_t separator[8] {};
    // GetLocaleInfoEx returns 0 on failure, and then the dot stays. Otherwise the dot is replaced,
    // so with "," the example becomes "1234,57 MB".
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0) {
        const std::string shown = Utf8(separator);
        const auto dot = text.find('.');
        // An empty separator from the locale leaves the dot in place.
        if (dot != std::string::npos && !shown.empty())
            text.replace(dot, 1, shown);
    }
    return text + " MB";
}

// The run's date: the user's short date, a blank and the long time; only the
// date when the time is exactly 00:00:00.
std::string runDateText()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    wchar_t date[128] {};
    wchar_t time[128] {};
    // The return value is not checked, so if formatting fails the zero-filled buffer gives an
    // empty date.
    GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr);
    std::string text = Utf8(date);
    // The long time is added only when hour, minute or second is nonzero; at exactly midnight the
    // text is the short date alone.
    if (now.wHour || now.wMinute || now.wSecond) {
        GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128);
        text += " " + Utf8(time);
    }
    return text;
}

// Acts as the RunWindowView that RunWindowRules calls into. It owns the rules, the fonts, the
// pending paths and the flags that the message handler and the modal loop share.
class RunWindow : public present::RunWindowView {
public:
    // request_ is kept as a reference, so the request must outlive the window; OpenRunWindow keeps
    // both for the length of run().
    RunWindow(HWND owner, const RunRequest& request)
        : owner_(owner)
        , request_(request)
        , dpi_(systemDpi())
    {}

    ~RunWindow() override
    {
        // The wake is cleared before the rules are destroyed, so no later post from the worker
        // targets this window.
        if (rules_)
            rules_->Mailbox().setWake({});
        rules_.reset();
        // The fonts are deleted only here, after run() has destroyed the window whose controls
        // used them.
        for (HFONT font : {font_, boldFont_})
            if (font)
                DeleteObject(font);
    }

    RunOutcome run();

private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void create();
    void take();
    void closeIfAllowed();
    void openSelected();
    void drawItem(const DRAWITEMSTRUCT& item);

    // Runs a handler; a failure that escapes it is shown in the error box.
    template <class F> void guarded(F&& handler)
    {
        // Keeps any exception from leaving the dialog procedure: a throwing handler becomes an
        // error box and the message is still answered.
        try {
            handler();
        } catch (const std::exception& error) {
            ShowErrorBox(window_, error.what());
        } catch (...) {
            ShowErrorBox(window_, "Unknown error");
        }
    }

    // MulDiv rounds to the nearest pixel. At 144 DPI, 472 becomes 708; at 96 DPI values are
    // unchanged.
    int scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    void setText(int id, const std::string& text);
    void setGrowingText(int id, const std::string& text);
    void setClientHeight(int height);
    void fitLabels();
    void fit(int id);
    RECT rectOf(int id) const;
    void moveTo(int id, int x, int width = -1);

    // RunWindowView.
    void EnableButton(present::RunButton button, bool enabled) override;
    void SetWaitCursor(bool wait) override;
    void AppendPending(const std::vector<std::string>& paths) override;
    void TakeTopPending(int count) override;
    int PendingCount() const override { return static_cast<int>(pending_.size()); }
    void PublishPending() override;
    void SelectTop() override;
    void ShowFileCount(const std::string& count) override { setGrowingText(Label12, count); }
    void ShowMegabytes(double megabytes) override { setGrowingText(Label8, megabytesText(megabytes)); }
    void ShowCurrentFile(const std::string& path) override { setGrowingText(Label4, path); }
    // The file bar's range becomes 0..maximum; create() starts it at 0..1.
    void SetFileBarMaximum(int maximum) override { SendMessageW(control(ProgressBar1), PBM_SETRANGE32, 0, maximum); }
    void SetFileBarPosition(int position) override { SendMessageW(control(ProgressBar1), PBM_SETPOS, position, 0); }
    void SetOverallPercent(int percent) override { SendMessageW(control(ProgressBar2), PBM_SETPOS, percent, 0); }
    void ShowWaiting(const std::optional<std::string>& text) override;
    void ShowReport(const present::RunReport& report) override;
    void ShowNotEnoughSpace(const std::string& text) override
    {
        // The error box is placed 150 pixels right of and below the opener's frame corner.
        MessageDlgPos(window_, text, DlgType::Error, mbOK, request_.messageOrigin.x + 150,
                      request_.messageOrigin.y + 150);
    }
    void ShowSourceGone(const std::string& text) override { MessageDlgPos(window_, text, DlgType::Information, mbOK); }
    OverwriteAnswer AskOverwrite(const std::string& text) override;
    void ShowDirectoryFailed(const std::string& text) override { ShowMessage(window_, text); }
    void ShowError(const std::string& text) override { ShowErrorBox(window_, text); }

    HWND owner_;
    // A reference into the caller's RunRequest; it is never copied.
    const RunRequest& request_;
    int dpi_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    // Created in create(); run() checks for null in case creation did not get that far.
    std::unique_ptr<present::RunWindowRules> rules_;
    // The entries as bytes; the list box holds only their number.
    std::deque<std::string> pending_;
    // Starts at the largest size_t, so the first non-empty report always writes its text. After
    // that, the text is written again only when the line count changes.
    std::size_t reportLines_ = std::size_t(-1);
    // The default time point lies long before any real take, so the first wake takes at once.
    std::chrono::steady_clock::time_point lastTake_ {};
    // Keeps at most one take timer pending, however many wakes arrive within 15 ms.
    bool takeTimerSet_ = false;
    // Read by WM_SETCURSOR, so the wait cursor persists while the pointer moves over the window.
    bool waitCursor_ = false;
    // Makes sure FormActivate runs only once, even if kActivateMessage arrives again.
    bool activated_ = false;
    // Checked by the modal loop in run() after each message; once set, the loop ends.
    bool closed_ = false;
};

// WM_INITDIALOG carries the object pointer in lParam, which is stored in DWLP_USER. Messages that
// arrive before it find a null pointer there and return FALSE, which leaves them to the default
// dialog handling.
INT_PTR CALLBACK RunWindow::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<RunWindow*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        self->guarded([self] { self->create(); });
        return FALSE; // the focus is set
    }
    auto* self = reinterpret_cast<RunWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    return self ? self->handle(message, wParam, lParam) : FALSE;
}

void RunWindow::create()
{
    // A negative height asks for a character height. For example, 9 pt at 96 DPI gives -12 pixels,
    // and at 144 DPI it gives -18.
    const int height9 = -MulDiv(9, dpi_, 72);
    const int height8 = -MulDiv(8, dpi_, 72);
    // Windows 6 and later: "Segoe UI" 9 pt; the set name keeps its Tahoma 8 pt bold.
    font_ = CreateFontW(height9, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
    boldFont_ = CreateFontW(height8, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const ControlLayout& layout : kControls) {
        DWORD style = WS_CHILD | layout.style;
        // The waiting label and the report stay hidden until ShowWaiting and ShowReport show them.
        const bool hidden = layout.id == WaitingLabel || layout.id == ReportLabel || layout.id == ReportList;
        if (!hidden)
            style |= WS_VISIBLE;
        HWND child
            = CreateWindowExW(layout.id == ReportList ? WS_EX_CLIENTEDGE : 0, layout.windowClass, layout.text, style,
                              scaled(layout.x), scaled(layout.y), scaled(layout.width), scaled(layout.height), window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), instance, nullptr);
        // Label9 gets the bold font and every other control gets font_. FALSE skips a redraw,
        // since the window is not shown yet.
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(layout.id == Label9 ? boldFont_ : font_), FALSE);
    }
    // The list is owner-drawn with fixed rows, so this one call sets the height of every row.
    SendMessageW(control(ListBox1), LB_SETITEMHEIGHT, 0, scaled(13));
    // The overall bar runs 0..100 to match SetOverallPercent. The file bar starts at 0..1 until
    // SetFileBarMaximum sets its range.
    SendMessageW(control(ProgressBar2), PBM_SETRANGE32, 0, 100);
    SendMessageW(control(ProgressBar1), PBM_SETRANGE32, 0, 1);
    // Runs after every control has its font, because fit() measures text with font_.
    fitLabels();

    const std::wstring caption = Wide(request_.caption);
    SetWindowTextW(window_, caption.c_str());
    SetWindowTextW(control(Label9), caption.c_str());

    // The client area as specified, centred over the opener.
    RECT frame {0, 0, scaled(kFormWidth), scaled(kFormHeight)};
    // Turns the wanted client size into a frame size using the window's own styles.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centres over the screen when there is no owner. Otherwise it centres over the owner's frame:
    // an owner spanning 100..900 with a frame 500 wide puts the left edge at 250.
    RECT over {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner_)
        GetWindowRect(owner_, &over);
    SetWindowPos(window_, nullptr, (over.left + over.right - width) / 2, (over.top + over.bottom - height) / 2, width,
                 height, SWP_NOZORDER);

    // The rules are made only after every control exists, and Opened is called only after the wake
    // is in place.
    rules_ = std::make_unique<present::RunWindowRules>(*this, request_.set, request_.setFile);
    rules_->SetLeftBehind(request_.leftBehind);
    // The worker only posts; the values are taken on this thread.
    rules_->Mailbox().setWake([window = window_] { PostMessageW(window, kTakeMessage, 0, 0); });
    rules_->Opened();
    SetTimer(window_, kWatchTimer, 250, nullptr);
    SetFocus(control(ListBox1));
}

RunOutcome RunWindow::run()
{
    // A tool window with no title-bar buttons.
    EmptyDialogTemplate memory
        = EmptyDialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_NOIDLEMSG, WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME);

    // The control that had the keyboard gets it back when the window closes.
    HWND focus = GetFocus();
    if (owner_)
        EnableWindow(owner_, FALSE);
    // A modeless dialog; disabling the owner above is what makes it modal. this travels as the
    // WM_INITDIALOG lParam.
    HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &memory.dialog, owner_, dialogProc,
                                             reinterpret_cast<LPARAM>(this));
    RunOutcome outcome;
    if (window) {
        ShowWindow(window, SW_SHOW);
        // FormActivate is not called from WM_INITDIALOG; it runs from the loop once the window has
        // been shown.
        PostMessageW(window, kActivateMessage, 0, 0);
        // The window's own modal loop; the work runs on the session's worker.
        MSG message;
        while (!closed_) {
            // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got <= 0) {
                // The program is ending: its own loop must see the quit too.
                if (got == 0)
                    PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            // IsDialogMessageW handles Tab, the access keys and Escape, which arrives as IDCANCEL.
            if (!IsDialogMessageW(window, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // The outcome is read while the rules still exist. If creation failed, it keeps its
        // defaults: false and 0.
        outcome.started = rules_ && rules_->RunStarted();
        outcome.filesLeftOut = rules_ ? rules_->FilesLeftOut() : 0;
    }
    // The owner is enabled again before DestroyWindow so that activation returns to it and not to
    // some other window.
    if (owner_) {
        EnableWindow(owner_, TRUE);
        SetActiveWindow(owner_);
        if (focus && IsWindow(focus))
            SetFocus(focus);
    }
    if (window) {
        // Nothing is posted to the window once it is gone.
        if (rules_)
            rules_->Mailbox().setWake({});
        DestroyWindow(window);
    }
    // The wait cursor would otherwise stay on screen, since no WM_SETCURSOR from this window will
    // reset it.
    if (waitCursor_)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return outcome;
}

INT_PTR RunWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kActivateMessage:
        if (!activated_) {
            activated_ = true;
            guarded([this] { rules_->FormActivate(); });
        }
        return TRUE;
    case kTakeMessage: {
        // At most one take per 15 ms; a wake within that waits for the timer.
        const auto now = std::chrono::steady_clock::now();
        // Throttles takes. A wake 5 ms after the last take sets a 10 ms timer, and later wakes
        // within that time only find takeTimerSet_ true. The wait is at least 1 ms, so no timer is
        // set with 0.
        if (now - lastTake_ >= kTakeInterval) {
            take();
        } else if (!takeTimerSet_) {
            takeTimerSet_ = true;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kTakeInterval - (now - lastTake_));
            SetTimer(window_, kTakeTimer, static_cast<UINT>(std::max<long long>(wait.count(), 1)), nullptr);
        }
        return TRUE;
    }
    case WM_TIMER:
        // Kill the timer first, because a Win32 timer repeats until it is killed.
        if (wParam == kTakeTimer) {
            KillTimer(window_, kTakeTimer);
            takeTimerSet_ = false;
            take();
        } else if (wParam == kWatchTimer) {
            guarded([this] { rules_->WatchDrive(); });
        }
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == Button4 && code == BN_CLICKED)
            guarded([this] { rules_->Start(runDateText()); });
        else if (id == Button1 && code == BN_CLICKED)
            guarded([this] { rules_->StopPause(); });
        else if ((id == Button3 && code == BN_CLICKED) || id == IDCANCEL)
            closeIfAllowed(); // Close, Escape
        else if (id == ListBox1 && code == LBN_SELCHANGE)
            guarded([this] {
                // Passes whether the top row, index 0, is the selected one. While the list is
                // empty the change is ignored.
                if (!pending_.empty())
                    rules_->SelectionChanged(SendMessageW(control(ListBox1), LB_GETCURSEL, 0, 0) == 0);
            });
        else if (id == ListBox1 && code == LBN_DBLCLK)
            guarded([this] { openSelected(); });
        return TRUE;
    }
    case WM_CLOSE: // Alt+F4
        closeIfAllowed();
        return TRUE;
    case WM_DRAWITEM:
        // For WM_DRAWITEM, wParam is the control identifier; other owner-drawn controls are left
        // to the default.
        if (wParam == static_cast<WPARAM>(ListBox1)) {
            drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_SETCURSOR:
        if (waitCursor_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            // A dialog procedure returns a message result through DWLP_MSGRESULT; TRUE tells the
            // system the cursor has been set.
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void RunWindow::take()
{
    // Stamped before Take runs, so the 15 ms is measured from the start of each take.
    lastTake_ = std::chrono::steady_clock::now();
    guarded([this] { rules_->Take(); });
}

void RunWindow::closeIfAllowed()
{
    bool allowed = false;
    // If MayClose throws, the error is shown and allowed stays false, so the window stays open.
    guarded([&] { allowed = rules_->MayClose(); });
    if (allowed)
        closed_ = true;
    // The modal loop sees the flag at its next message.
    PostMessageW(window_, WM_NULL, 0, 0);
}

void RunWindow::openSelected()
{
    const LRESULT selected = SendMessageW(control(ListBox1), LB_GETCURSEL, 0, 0);
    // LB_ERR is negative, so the second test covers it as well. An index past the end of pending_
    // opens nothing.
    if (selected == LB_ERR || selected < 0 || static_cast<std::size_t>(selected) >= pending_.size())
        return;
    // What the shell makes of the file is its affair.
    const std::wstring path = Wide(pending_[static_cast<std::size_t>(selected)]);
    // The result of ShellExecuteW is not checked.
    ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
}

void RunWindow::drawItem(const DRAWITEMSTRUCT& item)
{
    // A list with no rows sends itemID -1; nothing is drawn, not even a focus rectangle.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // A row whose index is not in pending_ gets only its background and, if focused, the focus
    // rectangle.
    if (item.itemID < pending_.size()) {
        const std::wstring text = Wide(pending_[item.itemID]);
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        HGDIOBJ old = SelectObject(item.hDC, font_);
        RECT rect = item.rcItem;
        // Leaves a 2-pixel (scaled) gap before the text; longer paths end in an ellipsis.
        rect.left += scaled(2);
        DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(item.hDC, old);
    }
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(item.hDC, &item.rcItem);
}

void RunWindow::setText(int id, const std::string& text)
{
    const std::wstring shown = Wide(text);
    SetWindowTextW(control(id), shown.c_str());
}

void RunWindow::setGrowingText(int id, const std::string& text)
{
    const std::wstring shown = Wide(text);
    wchar_t current[1024] {};
    GetWindowTextW(control(id), current, 1024);
    // Text that is unchanged is neither set nor refitted. Since the read stops at 1023 characters,
    // a longer text never compares equal and is always written again.
    if (shown == current)
        return;
    SetWindowTextW(control(id), shown.c_str());
    fit(id);
}

// Measures the label's own text with font_ and sets the label's width to that, keeping its height
// and position. The width never drops below 3 scaled pixels, the width of the empty labels in
// kControls.
void RunWindow::fit(int id)
{
    HWND label = control(id);
    wchar_t text[1024] {};
    const int length = GetWindowTextW(label, text, 1024);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, font_);
    RECT extent {0, 0, 0, 0};
    DrawTextW(dc, text, length, &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    const RECT rect = rectOf(id);
    SetWindowPos(label, nullptr, 0, 0, std::max<int>(extent.right, scaled(3)), rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // What the label no longer covers is drawn again.
    InvalidateRect(window_, &rect, TRUE);
}

RECT RunWindow::rectOf(int id) const
{
    RECT rect {};
    GetWindowRect(control(id), &rect);
    // Converts the two screen corners into the parent's client coordinates.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void RunWindow::moveTo(int id, int x, int width)
{
    const RECT rect = rectOf(id);
    // A negative width keeps the control's current width; only x and width change, and top and
    // height are kept.
    SetWindowPos(control(id), nullptr, x, rect.top, width >= 0 ? width : rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunWindow::fitLabels()
{
    // Each fixed caption is first sized to its text; the moves below then clear the values placed
    // to its right.
    for (int id : kFittedLabels)
        fit(id);
    // A caption that grew with the font pushes its value to the right instead
    // of running under it; the pair after "Data to copy :" moves along.
    const int gap = scaled(6);
    const auto after = [&](int caption) { return rectOf(caption).right + gap; };
    const RECT name = rectOf(Label9);
    if (after(Label6) > name.left)
        moveTo(Label9, after(Label6), name.right - after(Label6));
    if (after(Label3) > rectOf(Label4).left)
        moveTo(Label4, after(Label3));
    if (after(Label7) > rectOf(Label8).left) {
        // Label8, Label11 and Label12 shift together to keep their spacing. If Label7 ends at 174
        // with a 6-pixel gap and Label8 starts at 170, all three move 10 pixels.
        const int shift = after(Label7) - rectOf(Label8).left;
        for (int id : {Label8, Label11, Label12})
            moveTo(id, rectOf(id).left + shift);
    }
    // Checked after that shift, because Label11 has itself moved and may now be wider than its
    // slot.
    if (after(Label11) > rectOf(Label12).left)
        moveTo(Label12, after(Label11));
}

void RunWindow::setClientHeight(int height)
{
    // Only the height changes; the client width stays at the specified form width.
    RECT frame {0, 0, scaled(kFormWidth), scaled(height)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunWindow::EnableButton(present::RunButton button, bool enabled)
{
    // Any button other than Start or StopPause maps to Close, Button3.
    const int id = button == present::RunButton::Start       ? Button4
                   : button == present::RunButton::StopPause ? Button1
                                                             : Button3;
    HWND handle = control(id);
    // A button that loses the focus as it goes grey hands it to the list.
    if (!enabled && GetFocus() == handle)
        SetFocus(control(ListBox1));
    EnableWindow(handle, enabled);
}

void RunWindow::SetWaitCursor(bool wait)
{
    // The flag is what WM_SETCURSOR reads. The cursor itself changes at once only when the pointer
    // is over this window or one of its children.
    waitCursor_ = wait;
    POINT at {};
    GetCursorPos(&at);
    if (WindowFromPoint(at) && GetAncestor(WindowFromPoint(at), GA_ROOT) == window_)
        SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW));
}

void RunWindow::AppendPending(const std::vector<std::string>& paths)
{
    pending_.insert(pending_.end(), paths.begin(), paths.end());
    // Shown at once: the list box only learns the new count.
    SendMessageW(control(ListBox1), LB_SETCOUNT, pending_.size(), 0);
}

void RunWindow::TakeTopPending(int count)
{
    // Removes up to count entries and stops early if the deque runs empty.
    for (int i = 0; i < count && !pending_.empty(); ++i)
        pending_.pop_front();
    HWND list = control(ListBox1);
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    // Redrawing is switched off so that the count and scroll changes show as a single repaint.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_SETCOUNT, pending_.size(), 0);
    // Keeps the rows that remain in view: if the top row was 10 and 3 were taken, the new top row
    // is 7, never below 0.
    if (top > 0)
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max<LRESULT>(top - count, 0)), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void RunWindow::PublishPending()
{
    // Only the count goes to the list box; the rows are drawn from pending_ when they are painted.
    SendMessageW(control(ListBox1), LB_SETCOUNT, pending_.size(), 0);
}

void RunWindow::SelectTop()
{
    HWND list = control(ListBox1);
    // Selects row 0 only when it is not already selected, then scrolls to the top.
    if (SendMessageW(list, LB_GETCURSEL, 0, 0) != 0)
        SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
}

void RunWindow::ShowWaiting(const std::optional<std::string>& text)
{
    HWND label = control(WaitingLabel);
    if (!text) {
        ShowWindow(label, SW_HIDE);
        return;
    }
    setText(WaitingLabel, *text);
    ShowWindow(label, SW_SHOW);
}

void RunWindow::ShowReport(const present::RunReport& report)
{
    setText(ReportLabel, report.heading);
    ShowWindow(control(ReportLabel), SW_SHOW);
    const bool list = !report.lines.empty();
    // The edit text is replaced only when the line count differs from the last report shown. A
    // report with the same count but different lines leaves the old text.
    if (list && reportLines_ != report.lines.size()) {
        std::string text;
        for (const std::string& line : report.lines)
            text += (text.empty() ? "" : "\r\n") + line;
        setText(ReportList, text);
        reportLines_ = report.lines.size();
    }
    ShowWindow(control(ReportList), list ? SW_SHOW : SW_HIDE);
    // The specified controls keep their places; the window grows below them.
    setClientHeight(kReportTop + 20 + (list ? kReportListHeight + 8 : 4));
}

OverwriteAnswer RunWindow::AskOverwrite(const std::string& text)
{
    // The dialog's result is mapped onto one of the four overwrite answers.
    return present::OverwriteAnswerFor(MessageDlgPos(window_, text, DlgType::Warning, present::kOverwriteButtons));
}

} // namespace

RunOutcome OpenRunWindow(HWND owner, const RunRequest& request)
{
    // Registers the progress bar and the standard control classes before create() makes controls
    // of those classes.
    INITCOMMONCONTROLSEX controls {sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RunWindow window(owner, request);
    return window.run();
}

} // namespace arvento::win32
