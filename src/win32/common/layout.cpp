/*
 * Turns layout numbers for a 96-dpi screen into screen pixels and makes the program's font. Scaled
 * reads the system DPI once, and ScaledRect, CreateControl, PlaceControl and FrameSizeFor all go
 * through it. CreateWindowFont picks its face and height by Windows version. CentredOver places a
 * frame that FrameSizeFor has already sized.
 */
#include "win32/common/layout.h"

namespace arvento::win32 {

int SystemDpi()
{
    HDC screen = ::GetDC(nullptr);
    // With no screen device context, or with a DPI of zero or less, 96 is used, so Scaled then
    // returns lengths unchanged.
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int Scaled(int pixels)
{
    static const int dpi = SystemDpi(); // the system DPI is fixed for the process
    // MulDiv rounds to nearest: at 144 dpi, 11 pixels gives 11*144/96 = 16.5, which becomes 17.
    return ::MulDiv(pixels, dpi, 96);
}

RECT ScaledRect(int left, int top, int width, int height)
{
    // Right and bottom are scaled from the summed edge, so a rectangle starting where another ends
    // shares that edge exactly after rounding.
    return RECT {Scaled(left), Scaled(top), Scaled(left + width), Scaled(top + height)};
}

bool IsVistaOrLater()
{
    OSVERSIONINFOA info {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExA(&info))
        return false;
#pragma GCC diagnostic pop
    return info.dwMajorVersion >= 6;
}

HFONT CreateWindowFont(bool bold)
{
    const bool vista = IsVistaOrLater();
    LOGFONTA font {};
    // A negative lfHeight asks for the character height. On Windows 6 or later, 9 pt at 96 dpi
    // gives -MulDiv(9, 96, 72) = -12. Otherwise the height is -Scaled(11), which is -11 at 96 dpi.
    font.lfHeight = vista ? -::MulDiv(9, SystemDpi(), 72) : -Scaled(11);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynA(font.lfFaceName, vista ? "Segoe UI" : "Tahoma", LF_FACESIZE);
    return ::CreateFontIndirectA(&font);
}

void ApplyFont(HWND window, HFONT font)
{
    ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM f) -> BOOL {
            ::SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(f), FALSE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font));
}

HWND CreateControl(HWND parent, int id, const char* className, const char* text, DWORD style, int left, int top,
                   int width, int height, DWORD exStyle)
{
    // WS_CHILD and WS_CLIPSIBLINGS are always added to the caller's style. The control id travels
    // in the HMENU parameter, as child windows take it.
    return ::CreateWindowExA(exStyle, className, text, WS_CHILD | WS_CLIPSIBLINGS | style, Scaled(left), Scaled(top),
                             Scaled(width), Scaled(height), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleA(nullptr), nullptr);
}

void PlaceControl(HWND control, int left, int top, int width, int height)
{
    ::SetWindowPos(control, nullptr, Scaled(left), Scaled(top), Scaled(width), Scaled(height),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE FrameSizeFor(DWORD style, DWORD exStyle, int width, int height)
{
    RECT r {0, 0, Scaled(width), Scaled(height)};
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE {r.right - r.left, r.bottom - r.top};
}

POINT CentredOver(HWND owner, SIZE frame)
{
    RECT area {};
    // With no owner, or an owner whose rectangle cannot be read, the frame is centred on the work
    // area instead. The result is negative on an axis where the frame is larger than the area.
    if (!owner || !::GetWindowRect(owner, &area))
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return POINT {area.left + (area.right - area.left - frame.cx) / 2,
                  area.top + (area.bottom - area.top - frame.cy) / 2};
}

} // namespace arvento::win32
