// Reads the Windows front end's windows from inside the Wine prefix, for the
// keyboard drive: it finds a top-level window by its title and a control by
// its identifier, and waits (polling the window, never a bare sleep) until
// what it is asked about holds. Messages used work across processes without
// shared memory: WM_GETTEXT, LB_GETCOUNT, LVM_GETITEMCOUNT, IsWindowEnabled.
//
//   probe window  <title>                       the window is shown
//   probe gone    <title>                       no such window is left
//   probe text    <title> <id> <text>           the control shows the text
//   probe count   <title> <id> <n>              the list holds n entries
//   probe enabled <title> <id> <0|1>            the control is enabled or not
//   probe print   <title> <id>                  prints text, count, enabled
//
// A control of the run window may be named (Button4) instead of numbered.
//
// Waits up to 60 seconds; exit code 0 when it held, 1 when it never did.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/run/run_window_ids.h"

namespace {

std::string utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t title[512] {};
    GetWindowTextW(window, title, 512);
    if (IsWindowVisible(window) && search->title == title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND findWindow(const std::wstring& title)
{
    Search search {title};
    EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring textOf(HWND control)
{
    wchar_t text[4096] {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

long countOf(HWND control)
{
    wchar_t className[64] {};
    GetClassNameW(control, className, 64);
    const UINT message = std::wstring(className) == WC_LISTVIEWW ? LVM_GETITEMCOUNT : LB_GETCOUNT;
    DWORD_PTR count = 0;
    SendMessageTimeoutW(control, message, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
    return static_cast<long>(count);
}

// A control named as in the window, or given by its number.
int controlId(const std::wstring& name)
{
    using namespace arvento::win32::run_ids;
    const std::pair<const wchar_t*, int> names[] = {
        {L"ListBox1", ListBox1},
        {L"Label4", Label4},
        {L"Label8", Label8},
        {L"Label9", Label9},
        {L"Label12", Label12},
        {L"ProgressBar1", ProgressBar1},
        {L"ProgressBar2", ProgressBar2},
        {L"Button4", Button4},
        {L"Button1", Button1},
        {L"Button3", Button3},
        {L"WaitingLabel", WaitingLabel},
        {L"ReportLabel", ReportLabel},
        {L"ReportList", ReportList},
    };
    for (const auto& [shown, id] : names)
        if (name == shown)
            return id;
    return _wtoi(name.c_str());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const std::wstring verb = argv[1];
    const std::wstring title = argv[2];
    const int id = argc > 3 ? controlId(argv[3]) : 0;
    const std::wstring want = argc > 4 ? std::wstring(argv[4]) : std::wstring();
    const ULONGLONG deadline = GetTickCount64() + 60000;
    for (;;) {
        HWND window = findWindow(title);
        HWND control = window && id ? GetDlgItem(window, id) : nullptr;
        bool holds = false;
        if (verb == L"window")
            holds = window != nullptr;
        else if (verb == L"gone")
            holds = window == nullptr;
        else if (verb == L"text")
            holds = control && textOf(control) == want;
        else if (verb == L"count")
            holds = control && countOf(control) == _wtol(want.c_str());
        else if (verb == L"enabled")
            holds = control && (IsWindowEnabled(control) ? 1 : 0) == _wtoi(want.c_str());
        else if (verb == L"print") {
            if (control) {
                std::printf("text=%s\ncount=%ld\nenabled=%d\nvisible=%d\n", utf8(textOf(control)).c_str(),
                            countOf(control), IsWindowEnabled(control) ? 1 : 0, IsWindowVisible(control) ? 1 : 0);
                return 0;
            }
        } else
            return 2;
        if (holds)
            return 0;
        if (GetTickCount64() > deadline) {
            std::fprintf(stderr, "probe: %s %s %d %s did not hold\n", utf8(verb).c_str(), utf8(title).c_str(), id,
                         utf8(want).c_str());
            if (control)
                std::fprintf(stderr, "probe: the control shows \"%s\", count %ld, enabled %d\n",
                             utf8(textOf(control)).c_str(), countOf(control), IsWindowEnabled(control) ? 1 : 0);
            return 1;
        }
        Sleep(100);
    }
}
