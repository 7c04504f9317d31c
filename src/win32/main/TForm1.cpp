#include "win32/main/TForm1.h"

#include <commctrl.h>
#include <windowsx.h>

#include <functional>

#include "platform/error.h"
#include "present/main_rows.h"
#include "present/status_text.h"
#include "sets/profile_file.h"
#include "win32/common/app_title.h"
#include "win32/common/artwork.h"
#include "platform/at_exit.h"
#include "win32/common/dialogs.h"
#include "win32/common/error_guard.h"
#include "win32/common/layout.h"
#include "win32/common/resource.h"

namespace arvento::win32 {

namespace {

constexpr const char* kClassName = "TForm1";
constexpr const char* kPositionKey = "Software\\Arvento";
// Fills the list once the window is up and painted.
constexpr UINT kFirstActivation = WM_APP + 20;
// The set file's folder changed on the disk (SetFileWatch).
constexpr UINT kSetFileNotice = WM_APP + 21;
// A save comes as several notices: they are taken together, this long after
// the last; while something else is in the way, looked at again this often.
constexpr UINT_PTR kSetFileTimer = 1;
constexpr UINT kNoticesTogetherMs = 100;
constexpr UINT kRetryMs = 250;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
// Where the banner's band goes on below the picture.
constexpr COLORREF kBannerBand = RGB(0x0B, 0x23, 0x43);

// The list's rows are at least this tall at 96 dpi, as the Qt list's are. A
// list view's row is as tall as its small images, so the status icons stand
// centred in images of that height.
constexpr int kRowHeight = 19;

HIMAGELIST rowIcons(int icon, int height)
{
    HIMAGELIST list = ImageList_Create(icon, height, ILC_COLOR32, 4, 0);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = icon;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = ::CreateCompatibleDC(nullptr);
    for (int id : {IDI_STATUS_NEVER, IDI_STATUS_MISSING, IDI_STATUS_NOTCURRENT, IDI_STATUS_CURRENT}) {
        void* bits = nullptr;
        // Made all transparent; the icon's own transparency is kept where it is drawn.
        HBITMAP image = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = ::SelectObject(dc, image);
        HICON status = LoadIconSized(id, icon, icon);
        ::DrawIconEx(dc, 0, (height - icon) / 2, status, icon, icon, 0, nullptr, DI_NORMAL);
        ::DestroyIcon(status);
        ::SelectObject(dc, old);
        ImageList_Add(list, image, nullptr);
        ::DeleteObject(image);
    }
    ::DeleteDC(dc);
    return list;
}

// A stored coordinate: absent -> def; present but not a 32-bit integer -> the
// error that names the value.
int storedCoordinate(HKEY key, const char* name, int def)
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return def;
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        throw Error(std::string("Invalid data type for '") + name + "'");
    return static_cast<int>(value);
}

// The time a status was worked out, as the system writes a short date and time.
std::string nowText()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char date[80] = {};
    char time[80] = {};
    ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, sizeof(date));
    ::GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, time, sizeof(time));
    return std::string(date) + " " + time;
}

void registerClass()
{
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA cls {};
    cls.cbSize = sizeof(cls);
    if (::GetClassInfoExA(instance, kClassName, &cls))
        return;
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = DefWindowProcA; // replaced per window
    cls.hInstance = instance;
    cls.hIcon = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    cls.hIconSm = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    cls.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kClassName;
    ::RegisterClassExA(&cls);
}

} // namespace

TForm1::TForm1(SetFileLocation setFile)
    : setFile_(std::move(setFile))
{}

TForm1::~TForm1()
{
    if (hwnd_ && ::IsWindow(hwnd_))
        ::DestroyWindow(hwnd_);
    if (PopupMenu1)
        ::DestroyMenu(PopupMenu1);
    for (HICON i : ImageList3)
        if (i)
            ::DestroyIcon(i);
    for (HICON i : buttonIcons_)
        if (i)
            ::DestroyIcon(i);
    if (ImageList1)
        ImageList_Destroy(ImageList1);
    if (banner_)
        ::DeleteObject(banner_);
    if (font_)
        ::DeleteObject(font_);
}

void TForm1::Show(int showCommand)
{
    registerClass();
    const SIZE frame = FrameSizeFor(kStyle, kExStyle, 521, 415);
    minFrame_ = frame;
    hwnd_ = ::CreateWindowExA(kExStyle, kClassName, kApplicationTitle, kStyle, 0, 0, frame.cx, frame.cy, nullptr,
                              nullptr, ::GetModuleHandleA(nullptr), this);
    if (!hwnd_)
        throw Error("Unable to create the main window");
    ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm1::windowProc));
    FormCreate();
    ::ShowWindow(hwnd_, showCommand);
    ::UpdateWindow(hwnd_);
    ::PostMessageA(hwnd_, kFirstActivation, 0, 0);
}

void TForm1::FormCreate()
{
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    font_ = CreateWindowFont();

    // Created in tab order, which is also the stacking order: the picture
    // buttons lie over the banner, the list over its box.
    const DWORD picture = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_ICON | BS_CENTER | BS_VCENTER;
    BitBtn1 = CreateControl(hwnd_, IDC_BitBtn1, WC_BUTTONA, "", picture, 135, 200, 50, 43);
    BitBtn3 = CreateControl(hwnd_, IDC_BitBtn3, WC_BUTTONA, "", picture, 135, 298, 50, 43);
    BitBtn4 = CreateControl(hwnd_, IDC_BitBtn4, WC_BUTTONA, "", picture, 135, 347, 50, 43);
    ListView1 = CreateControl(hwnd_, IDC_ListView1, WC_LISTVIEWA, "",
                              WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
                                  | LVS_NOSORTHEADER,
                              204 + 2, 0 + 14, 305, 359);
    Label1 = CreateControl(hwnd_, IDC_Label1, WC_STATICA, "Right click for options .", WS_VISIBLE | SS_CENTER,
                           204 + 103, 379, 109, 13);
    GroupBox1 = CreateControl(hwnd_, IDC_GroupBox1, WC_BUTTONA, "Sets", WS_VISIBLE | BS_GROUPBOX, 204, 0, 316, 395);
    Image2 = CreateControl(hwnd_, IDC_Image2, WC_STATICA, "", WS_VISIBLE | SS_OWNERDRAW, 72, 64, 94, 96);
    Image1 = CreateControl(hwnd_, IDC_Image1, WC_STATICA, "", WS_VISIBLE | SS_OWNERDRAW, 0, 0, 200, 400);
    StatusBar1 = CreateControl(hwnd_, IDC_StatusBar1, STATUSCLASSNAMEA, "", WS_VISIBLE, 0, 396, 521, 19);
    ApplyFont(hwnd_, font_);

    // Pictures at the screen's scale.
    banner_ = LoadBanner(Scaled(500));
    buttonIcons_[0] = LoadIconSized(IDI_RUN_ALL, Scaled(35), Scaled(36));
    buttonIcons_[1] = LoadIconSized(IDI_HELP, Scaled(32), Scaled(32));
    buttonIcons_[2] = LoadIconSized(IDI_EXIT, Scaled(32), Scaled(32));
    buttonIcons_[3] = LoadIconSized(IDI_FOLDER_WARNING, Scaled(94), Scaled(96));
    const HWND buttons[] = {BitBtn1, BitBtn3, BitBtn4};
    for (int i = 0; i < 3; ++i)
        ::SendMessageA(buttons[i], BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(buttonIcons_[i]));

    // The buttons' hints as tooltips.
    tooltips_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance,
                                  nullptr);
    const char* hints[] = {"Run all sets", "Help/License", "Exit"};
    for (int i = 0; i < 3; ++i) {
        TTTOOLINFOA tool {};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(buttons[i]);
        tool.lpszText = const_cast<char*>(hints[i]);
        ::SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The list: report view, whole rows, grid lines, one row at most, no
    // sorting, no editing. A row's info tip (LVN_GETINFOTIP) says its status
    // in words and why the set has it. The info tip is the list view's own
    // tooltip window: a screen reader reads a tooltip as it shows (its text is
    // the tooltip's accessible name), so the status icon is never the only
    // way to know a row's status, and no accessibility object of our own has
    // to stand in for the list view's.
    ListView_SetExtendedListViewStyle(ListView1,
                                      LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    if (const HWND tips = ListView_GetToolTips(ListView1))
        ::SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, Scaled(400));
    ::SetWindowSubclass(ListView1, &TForm1::listProc, 1, 0);
    const char* columns[] = {"Set name", "Last run"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(columns[i]);
        column.cx = Scaled(150);
        column.iSubItem = i;
        ::SendMessageA(ListView1, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    const int icon = Scaled(16);
    ImageList1 = rowIcons(icon, Scaled(kRowHeight));
    ListView_SetImageList(ListView1, ImageList1, LVSIL_SMALL);

    // The context menu; every item is always enabled.
    const int menuIcons[] = {IDI_MENU_RUN, IDI_MENU_ADD, IDI_MENU_EDIT, IDI_MENU_REMOVE, IDI_MENU_EXPLORE};
    for (int i = 0; i < 5; ++i)
        ImageList3[i] = LoadIconSized(menuIcons[i], icon, icon);
    PopupMenu1 = ::CreatePopupMenu();
    const struct {
        int id;
        const char* caption;
        int picture;
    } items[] = {
        {IDM_Runset1, "&Run set ...", 0},
        {0, nullptr, -1}, // N1
        {IDM_Addtask1, "&Add set ...", 1},
        {IDM_Edittask1, "&Edit set ...", 2},
        {IDM_Removetask1, "Re&move set ...", 3},
        {0, nullptr, -1}, // N2
        {IDM_ExploreSourceDirectory1, "Explore &Source Directory ...", 4},
        {IDM_ExploreDestinationDirectory1, "Explore Destination Directory ...", 4},
    };
    UINT position = 0;
    for (const auto& item : items) {
        MENUITEMINFOA info {};
        info.cbSize = sizeof(info);
        if (!item.caption) {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
        } else {
            // The picture is drawn by the window (WM_DRAWITEM), with its transparency.
            info.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP | MIIM_DATA;
            info.wID = static_cast<UINT>(item.id);
            info.dwTypeData = const_cast<char*>(item.caption);
            info.hbmpItem = HBMMENU_CALLBACK;
            info.dwItemData = static_cast<ULONG_PTR>(item.picture);
        }
        ::InsertMenuItemA(PopupMenu1, position++, TRUE, &info);
    }

    // The status bar: one centred panel with the credits line.
    int part = -1;
    ::SendMessageA(StatusBar1, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&part));
    ::SendMessageA(StatusBar1, SB_SETTEXTA, 0,
                   reinterpret_cast<LPARAM>("\tArvento 2.3  \xC2\xB7  \xC2\xA9 2026 The Arvento developers"));

    // The hint label takes its text's width in the window's font, keeping its centre.
    HDC dc = ::GetDC(Label1);
    HGDIOBJ old = ::SelectObject(dc, font_);
    SIZE text {};
    const char* hint = "Right click for options .";
    ::GetTextExtentPoint32A(dc, hint, lstrlenA(hint), &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(Label1, dc);
    label1Width_ = ::MulDiv(text.cx, 96, SystemDpi()) + 2;

    layout();
    ::SetFocus(ListView1);
    Guard(hwnd_, [this] { restorePosition(); });
    Guard(hwnd_, [this] { watchSetFile(); });
}

void TForm1::watchSetFile()
{
    std::string file;
    try {
        file = setFile_.path();
    } catch (const Error&) {
        return; // the refresh reports it, once
    }
    // Also a folder that did not exist yet when the window opened: the
    // refresh tries again.
    setFileWatch_.Start(file, hwnd_, kSetFileNotice);
}

void TForm1::takeSetFileChange()
{
    // Not in the middle of a command, a refresh or another window (which
    // leaves this one disabled): it is taken once they are over.
    if (closing_)
        return;
    if (refreshing_ || busy_ > 0 || commands_ > 0 || !::IsWindowEnabled(hwnd_)) {
        ::SetTimer(hwnd_, kSetFileTimer, kRetryMs, nullptr);
        return;
    }
    std::vector<present::ShownRow> shown;
    for (const Row& row : rows_)
        shown.push_back({row.setId, row.date});
    const std::vector<present::RowSet> changed = present::ChangedRows(shown, ProfileFile(setFile_.path()));
    for (const auto& [row, set] : changed)
        setRowLastRun(row, set.date);
    recheckRows(changed);
}

void TForm1::restorePosition()
{
    HKEY key = nullptr;
    // The key exists from the first start on, empty until the first close.
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        key = nullptr;
    AtExit release([key] {
        if (key)
            ::RegCloseKey(key);
    });
    RECT frame {};
    ::GetWindowRect(hwnd_, &frame);
    // The layout's position stands until a stored coordinate replaces it.
    const int top = key ? storedCoordinate(key, "top", 100) : 100;
    ::SetWindowPos(hwnd_, nullptr, frame.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int left = key ? storedCoordinate(key, "left", 100) : 100;
    ::SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::FormClose()
{
    WINDOWPLACEMENT placement {};
    placement.length = sizeof(placement);
    RECT at {};
    // Minimised: where the window will be restored to; otherwise where it is.
    if (::IsIconic(hwnd_) && ::GetWindowPlacement(hwnd_, &placement))
        at = placement.rcNormalPosition;
    else
        ::GetWindowRect(hwnd_, &at);
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return; // the program still ends
    const DWORD top = static_cast<DWORD>(at.top);
    const DWORD left = static_cast<DWORD>(at.left);
    ::RegSetValueExA(key, "top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&top), sizeof(top));
    ::RegSetValueExA(key, "left", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&left), sizeof(left));
    ::RegCloseKey(key);
}

void TForm1::layout()
{
    RECT client {};
    ::GetClientRect(hwnd_, &client);
    const int dpi = SystemDpi();
    // In 96-dpi pixels, as the layout is given.
    const int width = ::MulDiv(client.right, 96, dpi);
    const int height = ::MulDiv(client.bottom, 96, dpi);
    ::SendMessageA(StatusBar1, WM_SIZE, 0, 0);
    // The banner follows the bottom, the sets box and its list stretch, the
    // hint keeps its centre at the same fraction of the box's width.
    PlaceControl(Image1, 0, 0, 200, height - 15);
    const int boxWidth = width - 205;
    const int boxHeight = height - 20;
    PlaceControl(GroupBox1, 204, 0, boxWidth, boxHeight);
    PlaceControl(ListView1, 204 + 2, 14, boxWidth - 11, boxHeight - 36);
    const int centre = ::MulDiv(103 * 2 + 109, boxWidth, 316 * 2);
    PlaceControl(Label1, 204 + centre - label1Width_ / 2, boxHeight - 16, label1Width_, 13);
    ::InvalidateRect(Image1, nullptr, FALSE);
}

void TForm1::drawPicture(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    // Both pictures lie on the banner: draw the banner's part behind each.
    POINT origin {0, 0};
    if (item.hwndItem == Image2) {
        RECT place {};
        ::GetWindowRect(Image2, &place);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&place), 2);
        origin = {-place.left, -place.top};
    }
    HBRUSH band = ::CreateSolidBrush(kBannerBand);
    ::FillRect(dc, &r, band);
    ::DeleteObject(band);
    if (banner_) {
        BITMAP info {};
        ::GetObjectA(banner_, sizeof(info), &info);
        HDC source = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(source, banner_);
        ::SetStretchBltMode(dc, HALFTONE);
        ::StretchBlt(dc, origin.x, origin.y, Scaled(500), Scaled(400), source, 0, 0, info.bmWidth, info.bmHeight,
                     SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }
    if (item.hwndItem == Image2 && buttonIcons_[3])
        ::DrawIconEx(dc, 0, 0, buttonIcons_[3], Scaled(94), Scaled(96), 0, nullptr, DI_NORMAL);
}

void TForm1::FormActivate()
{
    RefreshSetList();
}

void TForm1::setBusy(bool busy)
{
    busy_ += busy ? 1 : -1;
    const present::BusyLook look = present::BusyLookFor(busy_ > 0);
    for (HWND button : {BitBtn1, BitBtn3, BitBtn4})
        ::ShowWindow(button, look.buttonsVisible ? SW_SHOWNA : SW_HIDE);
    ::EnableWindow(ListView1, look.listEnabled);
    ::SetWindowTextA(GroupBox1, look.groupTitle);
    ::SetCursor(::LoadCursor(nullptr, look.waitCursor ? IDC_WAIT : IDC_ARROW));
}

void TForm1::focusList()
{
    if (!closing_ && ::IsWindowEnabled(ListView1))
        ::SetFocus(ListView1);
}

void TForm1::checkRows(const std::vector<std::pair<int, BackupSet>>& rows)
{
    if (rows.empty() || closing_)
        return;
    // Reports are taken on this thread, at most once per 15 ms.
    present::CheckRows(rows, wait_, leftBehind_,
                       [this](int row, const SetStatusReport& report) { setRowStatus(row, report); });
}

void TForm1::RefreshSetList()
{
    if (refreshing_ || closing_)
        return;
    refreshing_ = true;
    setBusy(true);
    // Runs on every way out, in this order, also when an error escapes.
    AtExit cleanUp([this] {
        setBusy(false);
        refreshing_ = false;
        focusList();
    });

    if (!setFileWatch_.Watching())
        watchSetFile();
    ListView_DeleteAllItems(ListView1);
    rows_.clear();
    std::vector<std::pair<int, BackupSet>> rows;
    {
        const ProfileFile file(setFile_.path());
        for (const std::string& id : file.ReadSections()) {
            BackupSet set = ReadSet(file, id, kNeverRunDate);
            addRow(set);
            rows.emplace_back(RowCount() - 1, std::move(set));
        }
    }
    // The icons fill in row by row as their walks end.
    checkRows(rows);
}

void TForm1::addRow(const BackupSet& set)
{
    LVITEMA item {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = RowCount();
    item.pszText = const_cast<char*>(set.name.c_str());
    item.iImage = I_IMAGENONE;
    const int row = static_cast<int>(::SendMessageA(ListView1, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0)
        return;
    rows_.insert(rows_.begin() + row, Row {set.id, {}, -1, {}});
    setRowLastRun(row, set.date);
}

void TForm1::setRowLastRun(int row, const std::string& date)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    rows_[static_cast<std::size_t>(row)].date = date;
    LVITEMA item {};
    item.iSubItem = 1;
    item.pszText = const_cast<char*>(date.c_str());
    ::SendMessageA(ListView1, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

void TForm1::setRowStatus(int row, const SetStatusReport& report)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || report.status < 0 || report.status > 3)
        return;
    Row& data = rows_[static_cast<std::size_t>(row)];
    data.status = report.status;
    data.reason = present::StatusReasonText(report, nowText());
    LVITEMA item {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = report.status;
    ::SendMessageA(ListView1, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

std::string TForm1::rowCaption(int row) const
{
    char text[1024] = {};
    LVITEMA item {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(ListView1, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

int TForm1::RowCount() const
{
    return ListView_GetItemCount(ListView1);
}

int TForm1::SelectedRow() const
{
    return ListView_GetNextItem(ListView1, -1, LVNI_SELECTED);
}

void TForm1::SelectRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    ListView_SetItemState(ListView1, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(ListView1, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(ListView1, row, FALSE);
}

int TForm1::RowStatus(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].status : -1;
}

std::string TForm1::SetIdAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].setId
                                                            : std::string();
}

std::string TForm1::SetFilePath() const
{
    return setFile_.path();
}

BackupSet TForm1::ReadRowSet(int row) const
{
    const ProfileFile file(setFile_.path());
    return ReadSet(file, SetIdAt(row), kNeverRunDate);
}

void TForm1::DropRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // A removed row hands on neither the selection nor the keyboard's place to
    // a set nobody chose: a second Delete must not remove it.
    ListView_SetItemState(ListView1, -1, 0, LVIS_SELECTED);
    ListView_DeleteItem(ListView1, row);
    rows_.erase(rows_.begin() + row);
    ListView_SetItemState(ListView1, -1, 0, LVIS_SELECTED);
    const int next = std::min(row, RowCount() - 1);
    if (next >= 0)
        ListView_SetItemState(ListView1, next, LVIS_FOCUSED, LVIS_FOCUSED);
}

POINT TForm1::messagePlace(const present::Notice& notice) const
{
    RECT frame {};
    ::GetWindowRect(hwnd_, &frame);
    if (notice.placement == present::Placement::OverRunWindow) {
        // Where the run window (472 x 412) would have opened: centred over this window.
        return POINT {(frame.left + frame.right - Scaled(472)) / 2, (frame.top + frame.bottom - Scaled(412)) / 2};
    }
    return POINT {frame.left + Scaled(notice.dx), frame.top + Scaled(notice.dy)};
}

void TForm1::ShowMessage(const present::Notice& notice)
{
    const POINT at = messagePlace(notice);
    MessageDlgPos(hwnd_, notice.text, DlgType::Information, mbOK, at.x, at.y);
}

bool TForm1::AskYesNo(const present::Notice& notice)
{
    const POINT at = messagePlace(notice);
    return MessageDlgPos(hwnd_, notice.text, DlgType::Information, mbYes | mbNo, at.x, at.y) == mrYes;
}

void TForm1::showPopupMenu(POINT screen)
{
    // The menu's own loop takes messages: no change of the set file meanwhile.
    ++commands_;
    AtExit done([this] { --commands_; });
    const int chosen = static_cast<int>(
        ::TrackPopupMenu(PopupMenu1, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr));
    if (chosen != 0)
        command(chosen);
}

void TForm1::command(int id)
{
    ++commands_;
    AtExit done([this] { --commands_; });
    Guard(hwnd_, [&] {
        switch (id) {
        case IDM_Runset1:
            ListView1DblClick();
            break;
        case IDM_Addtask1:
            Addtask1Click();
            break;
        case IDM_Edittask1:
            Edittask1Click();
            break;
        case IDM_Removetask1:
            Removetask1Click();
            break;
        case IDM_ExploreSourceDirectory1:
            ExploreSourceDirectory1Click();
            break;
        case IDM_ExploreDestinationDirectory1:
            ExploreDestinationDirectory1Click();
            break;
        case IDC_BitBtn1:
            BitBtn1Click();
            break;
        case IDC_BitBtn3:
            BitBtn3Click();
            break;
        case IDC_BitBtn4:
            BitBtn4Click();
            break;
        default:
            break;
        }
    });
}

LRESULT CALLBACK TForm1::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TForm1*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kFirstActivation:
        if (!activated_) {
            activated_ = true;
            Guard(hwnd_, [this] { FormActivate(); });
        }
        return 0;
    case kSetFileNotice:
        // Taken together: each notice puts the look further off.
        ::SetTimer(hwnd_, kSetFileTimer, kNoticesTogetherMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kSetFileTimer) {
            ::KillTimer(hwnd_, kSetFileTimer);
            Guard(hwnd_, [this] { takeSetFileChange(); });
            return 0;
        }
        break;
    case WM_SIZE:
        layout();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT {minFrame_.cx, minFrame_.cy};
        return 0;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_MENU) {
            item->itemWidth = static_cast<UINT>(Scaled(16));
            item->itemHeight = static_cast<UINT>(Scaled(16));
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_MENU) {
            if (item->itemData < ImageList3.size()) {
                const int size = Scaled(16);
                const RECT& r = item->rcItem;
                ::DrawIconEx(item->hDC, r.left + (r.right - r.left - size) / 2, r.top + (r.bottom - r.top - size) / 2,
                             ImageList3[item->itemData], size, size, 0, nullptr, DI_NORMAL);
            }
            return TRUE;
        }
        if (item->hwndItem == Image1 || item->hwndItem == Image2) {
            drawPicture(*item);
            return TRUE;
        }
        break;
    }
    case WM_SETCURSOR:
        if (busy_ > 0) {
            ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        // The keyboard comes back to the list when the window does.
        if (LOWORD(wParam) != WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (!focus || ::GetAncestor(focus, GA_ROOT) != hwnd_)
                focusList();
            return 0;
        }
        break;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            // Enter: on the list it runs the set; on a button it presses it.
            const HWND focus = ::GetFocus();
            if (focus == ListView1)
                command(IDM_Runset1);
            else if (focus == BitBtn1 || focus == BitBtn3 || focus == BitBtn4)
                command(::GetDlgCtrlID(focus));
            return 0;
        }
        if (id == IDC_BitBtn1 || id == IDC_BitBtn3 || id == IDC_BitBtn4) {
            if (HIWORD(wParam) == BN_CLICKED)
                command(id);
            return 0;
        }
        break;
    }
    case WM_NOTIFY:
        return notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == ListView1) {
            POINT at {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (lParam == -1) {
                // From the keyboard: below the row the keyboard is on.
                at = {0, 0};
                const int row = ListView_GetNextItem(ListView1, -1, LVNI_FOCUSED);
                RECT place {};
                if (row >= 0 && ListView_GetItemRect(ListView1, row, &place, LVIR_BOUNDS))
                    at = {place.left, place.bottom};
                ::ClientToScreen(ListView1, &at);
            }
            showPopupMenu(at);
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == Label1) {
            ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_CLOSE:
        closing_ = true;
        // A walk the window waits for ends its wait now; one stuck on a drive
        // is left behind.
        wait_.Cancel();
        Guard(hwnd_, [this] { FormClose(); });
        ::DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT TForm1::notify(const NMHDR& header)
{
    if (header.hwndFrom != ListView1)
        return 0;
    switch (header.code) {
    case LVN_GETINFOTIPA: {
        auto& tip = const_cast<NMLVGETINFOTIPA&>(reinterpret_cast<const NMLVGETINFOTIPA&>(header));
        if (tip.cchTextMax > 0 && tip.pszText) {
            // Replaces what the list put in (the caption when it is cut off).
            const std::string text = rowTip(tip.iItem);
            lstrcpynA(tip.pszText, text.c_str(), tip.cchTextMax);
        }
        return 0;
    }
    case NM_DBLCLK:
        // A double click anywhere in the list: on a row it runs the set, on
        // the empty part (which the first click left without selection) it
        // adds one.
        command(IDM_Runset1);
        return 0;
    case LVN_KEYDOWN: {
        const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
        if (key.wVKey == VK_DELETE)
            Guard(hwnd_, [&] { ListView1KeyDown(key.wVKey); });
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT CALLBACK TForm1::listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (message == WM_KEYDOWN && wParam == VK_SPACE && ctrl) {
        // Ctrl+Space takes the selection off the row the keyboard is on, and
        // puts it back, as in the Qt list: the keyboard's way to no
        // selection, where Run set and the menu offer Add set. A list view of
        // one selection at most would only select.
        const int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        if (row >= 0) {
            const bool selected = ListView_GetItemState(list, row, LVIS_SELECTED) != 0;
            ListView_SetItemState(list, row, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        }
        return 0;
    }
    if (message == WM_CHAR && wParam == ' ' && ctrl)
        return 0; // the same key, already taken
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(list, &TForm1::listProc, 1);
    return ::DefSubclassProc(list, message, wParam, lParam);
}

std::string TForm1::rowTip(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    const Row& data = rows_[static_cast<std::size_t>(row)];
    return present::RowSpokenText(rowCaption(row), data.status)
           + (data.reason.empty() ? std::string() : "\r\n" + data.reason);
}

void TForm1::ListView1KeyDown(WORD key)
{
    if (key == VK_DELETE)
        Removetask1Click();
}

void TForm1::BitBtn4Click()
{
    ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);
}

} // namespace arvento::win32
