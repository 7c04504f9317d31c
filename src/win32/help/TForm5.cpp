/*
 * Builds the help window and runs it until it is closed. Open creates the owned window and hands
 * RunOwnedWindow two callbacks: FormCreate, and a check of done_. Escape sets done_ through
 * FormKeyDown, as do the OK button, Cancel and WM_CLOSE through windowProc. FormCreate places a
 * rich edit holding the help and an edit control holding the licence over the page area of a
 * two-tab control, and showPage shows whichever one belongs to the selected tab.
 */
#include "win32/help/TForm5.h"

#include <commctrl.h>
#include <richedit.h>

#include <string>

#include "present/help_text.h"
#include "win32/common/layout.h"
#include "win32/common/message_loop.h"
#include "win32/common/resource.h"
#include "win32/common/window_setup.h"

namespace arvento::win32 {

namespace {

constexpr const char* kClassName = "TForm5";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

class TForm5 final : public KeyPreview {
public:
    // The window is destroyed before riched20.dll is freed, because the rich edit control's code
    // lives in that library.
    ~TForm5() override
    {
        if (hwnd_ && ::IsWindow(hwnd_))
            ::DestroyWindow(hwnd_);
        if (font_)
            ::DeleteObject(font_);
        if (richEditLibrary_)
            ::FreeLibrary(richEditLibrary_);
    }

    void Open(HWND owner)
    {
        hwnd_ = CreateOwnedWindow(owner, kClassName, "License", kStyle, kExStyle, SIZE {385, 384}, &TForm5::windowProc,
                                  this);
        // If creation fails, the destructor finds only null handles and frees nothing.
        if (!hwnd_)
            return;
        RunOwnedWindow(
            hwnd_, owner, *this, [this] { FormCreate(); }, [this] { return done_; });
    }

    // Escape closes the window, whichever control has the focus.
    bool FormKeyDown(const MSG& key) override
    {
        if (key.message != WM_KEYDOWN || key.wParam != VK_ESCAPE)
            return false;
        done_ = true;
        return true;
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<TForm5*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // Until GWLP_USERDATA holds the object, messages get default handling.
        if (!self)
            return ::DefWindowProcA(hwnd, message, wParam, lParam);
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_Button1_Help || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                // Cancel and the button's own id always close the window. IDOK, sent when Enter is
                // pressed, closes it only while Button1 has the focus.
                if (LOWORD(wParam) != IDOK || ::GetFocus() == self->Button1)
                    self->done_ = true;
                return 0;
            }
            break;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->hwndFrom == self->PageControl1 && header->code == TCN_SELCHANGE)
                self->showPage(TabCtrl_GetCurSel(self->PageControl1));
            break;
        }
        case WM_CLOSE:
            self->done_ = true;
            return 0;
        default:
            break;
        }
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void FormCreate()
    {
        font_ = CreateWindowFont();
        // Button1 first in the tab order: it has the focus when the window opens.
        Button1 = CreateControl(hwnd_, IDC_Button1_Help, WC_BUTTONA, "&OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                155, 347, 75, 25);
        // The tab control covers the top 330 of the window's 384 units, so the OK button at 347
        // sits below it.
        PageControl1
            = CreateControl(hwnd_, IDC_PageControl1, WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 385, 330);
        // Insertion order fixes the tab indices: 0 is Help and 1 is License, the values showPage
        // expects.
        for (const char* page : {"Help", "License"}) {
            TCITEMA item {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(page);
            ::SendMessageA(PageControl1, TCM_INSERTITEMA, TabCtrl_GetItemCount(PageControl1),
                           reinterpret_cast<LPARAM>(&item));
        }
        ::SendMessageA(PageControl1, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        // The pages' area: the boxes lie 3 pixels below its top.
        RECT page {0, 0, Scaled(385), Scaled(330)};
        // The rectangle is in device pixels. MulDiv converts it back to 96-dpi layout units, so at
        // 144 dpi a page top of 36 becomes 24, plus 3 gives 27.
        TabCtrl_AdjustRect(PageControl1, FALSE, &page);
        const int dpi = SystemDpi();
        const int left = ::MulDiv(page.left, 96, dpi);
        const int top = ::MulDiv(page.top, 96, dpi) + 3;

        // Loaded before RichEdit1 is created, because riched20.dll provides RICHEDIT_CLASSA; the
        // handle is kept until the destructor.
        richEditLibrary_ = ::LoadLibraryA("riched20.dll");
        // Vertical scroll bars only; the help text can be changed but is never saved.
        RichEdit1 = CreateControl(hwnd_, IDC_RichEdit1, RICHEDIT_CLASSA, "",
                                  WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN
                                      | ES_NOHIDESEL,
                                  left, top, 374, 296, WS_EX_CLIENTEDGE);
        // Created without WS_VISIBLE, so the licence stays hidden until its tab is chosen.
        Memo1 = CreateControl(hwnd_, IDC_Memo1, WC_EDITA, "",
                              WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, left, top, 374,
                              296, WS_EX_CLIENTEDGE);
        // Above the page control, which is created before them.
        ::SetWindowPos(RichEdit1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetWindowPos(Memo1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // Applied after every control exists, so each one gets the font.
        ApplyFont(hwnd_, font_);

        fillHelp();
        ::SetWindowTextA(Memo1, present::kLicenceText);
        // Setting the selection this way sends no TCN_SELCHANGE, so showPage is called directly.
        TabCtrl_SetCurSel(PageControl1, 0);
        showPage(0);
        ::SetFocus(Button1);
    }

    // Each entry goes on at the end of the text and ends its line; only the
    // three headings are bold.
    void fillHelp()
    {
        LOGFONTA face {};
        ::GetObjectA(font_, sizeof(face), &face);
        HDC screen = ::GetDC(nullptr);
        const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        for (const present::HelpEntry& entry : present::kHelpEntries) {
            ::SendMessageA(RichEdit1, EM_SETSEL, static_cast<WPARAM>(-1), -1);
            CHARFORMAT2A format {};
            format.cbSize = sizeof(format);
            format.dwMask = CFM_BOLD | CFM_FACE | CFM_SIZE;
            format.dwEffects = entry.heading ? CFE_BOLD : 0;
            // In twips: the window's font height in pixels, at the screen's DPI.
            format.yHeight = ::MulDiv(face.lfHeight < 0 ? -face.lfHeight : face.lfHeight, 1440, dpi);
            lstrcpynA(format.szFaceName, face.lfFaceName, LF_FACESIZE);
            ::SendMessageA(RichEdit1, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
            const std::string text = std::string(entry.text) + "\r\n";
            ::SendMessageA(RichEdit1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        }
        ::SendMessageA(RichEdit1, EM_SETMODIFY, FALSE, 0);
        ::SendMessageA(RichEdit1, EM_SETSEL, 0, 0);
    }

    // Any page other than 0 or 1 hides both controls.
    void showPage(int page)
    {
        ::ShowWindow(RichEdit1, page == 0 ? SW_SHOW : SW_HIDE);
        ::ShowWindow(Memo1, page == 1 ? SW_SHOW : SW_HIDE);
    }

    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    HMODULE richEditLibrary_ = nullptr;
    HWND Button1 = nullptr;
    HWND PageControl1 = nullptr;
    HWND RichEdit1 = nullptr;
    HWND Memo1 = nullptr;
    // Set to end the window; the check handed to RunOwnedWindow reads it.
    bool done_ = false;
};

} // namespace

void OpenHelpWindow(HWND owner)
{
    // Lives on the stack, so when Open returns the destructor destroys the window and releases the
    // font and library.
    TForm5 help;
    help.Open(owner);
}

} // namespace arvento::win32
