// Reads the Windows front end's windows from inside the Wine prefix, for the
// keyboard drive: it finds a top-level window by its title and a control by
// its identifier, and waits (polling the window, never a bare sleep) until
// what it is asked about holds. Most messages used work across processes
// without shared memory (WM_GETTEXT, LB_GETCOUNT, LVM_GETITEMCOUNT); a list
// view's items are read through memory the probe places in the window's
// process (VirtualAllocEx), as a list view only writes into its own.
//
//   probe window  <title>                       the window is shown
//   probe gone    <title>                       no such window is left
//   probe menu    -                             a popup menu is open
//   probe text    <title> <id> <text>           the control shows the text
//   probe count   <title> <id> <n>              the list holds n entries
//   probe enabled <title> <id> <0|1>            the control is enabled or not
//   probe print   <title> <id>                  prints text, count, enabled
//   probe items   <title> <id> [columns]        prints a list view's rows: its
//                                               icon's index, then each column
//   probe cell    <title> <id> <row> <column> <text>
//                                               the list view's cell shows the text
//   probe selected <title> <id> <row>            the list view's selected row is
//                                               row (-1: none)
//   probe rowheight <title> <id> <pixels>       the list view's first row is at
//                                               least that tall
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

// Memory in a list view's process, where it writes what it is asked for.
class Remote {
public:
    Remote(HWND list, SIZE_T size)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(list, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            memory_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~Remote()
    {
        if (memory_)
            VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
        if (process_)
            CloseHandle(process_);
    }
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;

    char* at() const { return memory_; }
    void write(const void* what, SIZE_T size, SIZE_T offset = 0) const
    {
        WriteProcessMemory(process_, memory_ + offset, what, size, nullptr);
    }
    void read(void* into, SIZE_T size, SIZE_T offset = 0) const
    {
        ReadProcessMemory(process_, memory_ + offset, into, size, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    char* memory_ = nullptr;
};

constexpr SIZE_T kCellText = 1024;

// A cell's text, and for column 0 its icon's index.
std::wstring cellOf(const Remote& remote, HWND list, int row, int column, int* icon = nullptr)
{
    LVITEMW item {};
    item.mask = LVIF_TEXT | (column == 0 ? LVIF_IMAGE : 0u);
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(remote.at() + sizeof(LVITEMW));
    item.cchTextMax = static_cast<int>(kCellText);
    remote.write(&item, sizeof(item));
    DWORD_PTR ok = 0;
    SendMessageTimeoutW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.at()), SMTO_ABORTIFHUNG, 2000, &ok);
    wchar_t text[kCellText] {};
    remote.read(&item, sizeof(item));
    remote.read(text, sizeof(text) - sizeof(wchar_t), sizeof(LVITEMW));
    if (icon)
        *icon = item.iImage;
    return text;
}

// A list view's rows as "icon<TAB>column 0<TAB>column 1 ...".
bool printItems(HWND list, int columns)
{
    const Remote remote(list, sizeof(LVITEMW) + kCellText * sizeof(wchar_t));
    if (!remote.at())
        return false;
    const long count = countOf(list);
    for (long row = 0; row < count; ++row) {
        std::string line;
        for (int column = 0; column < columns; ++column) {
            int icon = 0;
            const std::wstring text = cellOf(remote, list, static_cast<int>(row), column, &icon);
            if (column == 0)
                line += std::to_string(icon);
            line += "\t" + utf8(text);
        }
        std::printf("%s\n", line.c_str());
    }
    return true;
}

bool cellShows(HWND list, int row, int column, const std::wstring& want)
{
    const Remote remote(list, sizeof(LVITEMW) + kCellText * sizeof(wchar_t));
    return remote.at() && row < countOf(list) && cellOf(remote, list, row, column) == want;
}

// The height of the list view's first row, 0 when it has none.
long firstRowHeight(HWND list)
{
    const Remote remote(list, sizeof(RECT));
    if (!remote.at() || countOf(list) < 1)
        return 0;
    RECT place {};
    place.left = LVIR_BOUNDS;
    remote.write(&place, sizeof(place));
    DWORD_PTR ok = 0;
    SendMessageTimeoutW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(remote.at()), SMTO_ABORTIFHUNG, 2000, &ok);
    remote.read(&place, sizeof(place));
    return ok ? place.bottom - place.top : 0;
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
        else if (verb == L"menu") {
            HWND menu = FindWindowW(L"#32768", nullptr);
            holds = menu && IsWindowVisible(menu);
        } else if (verb == L"gone")
            holds = window == nullptr;
        else if (verb == L"text")
            holds = control && textOf(control) == want;
        else if (verb == L"count")
            holds = control && countOf(control) == _wtol(want.c_str());
        else if (verb == L"cell")
            holds = control && argc > 6 && cellShows(control, _wtoi(argv[4]), _wtoi(argv[5]), argv[6]);
        else if (verb == L"selected") {
            DWORD_PTR row = 0;
            holds = control
                    && SendMessageTimeoutW(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED,
                                           SMTO_ABORTIFHUNG, 2000, &row)
                    && static_cast<int>(row) == _wtoi(want.c_str());
        } else if (verb == L"rowheight")
            holds = control && firstRowHeight(control) >= _wtol(want.c_str());
        else if (verb == L"enabled")
            holds = control && (IsWindowEnabled(control) ? 1 : 0) == _wtoi(want.c_str());
        else if (verb == L"print") {
            if (control) {
                std::printf("text=%s\ncount=%ld\nenabled=%d\nvisible=%d\n", utf8(textOf(control)).c_str(),
                            countOf(control), IsWindowEnabled(control) ? 1 : 0, IsWindowVisible(control) ? 1 : 0);
                return 0;
            }
        } else if (verb == L"items") {
            if (control)
                return printItems(control, argc > 4 ? _wtoi(argv[4]) : 1) ? 0 : 1;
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
