#pragma once
// Windows are laid out in the pixels of a 96 dpi screen and scaled by the
// system's DPI (the program is system-DPI aware), and use the font rule:
// "Segoe UI" 9 pt on Windows 6 and later, else "Tahoma" 8 pt.
#include <windows.h>

namespace arvento::win32 {

// The system's DPI, as a screen device context reports it.
int SystemDpi();
// A length in 96-dpi pixels, in the screen's pixels.
int Scaled(int pixels);
RECT ScaledRect(int left, int top, int width, int height);

// Windows major version 6 or later.
bool IsVistaOrLater();
// The font a window of the program uses (one, made once per call; the caller
// deletes it) and a bold face of it.
HFONT CreateWindowFont(bool bold = false);
// Sets font on the window and every child.
void ApplyFont(HWND window, HFONT font);

// A child control at its place in 96-dpi pixels.
HWND CreateControl(HWND parent, int id, const char* className, const char* text, DWORD style, int left, int top,
                   int width, int height, DWORD exStyle = 0);
void PlaceControl(HWND control, int left, int top, int width, int height);

// The outer size of a window of this style whose client area is width x height (96-dpi pixels).
SIZE FrameSizeFor(DWORD style, DWORD exStyle, int width, int height);
// The top-left at which a frame of this size is centred over owner (or the screen).
POINT CentredOver(HWND owner, SIZE frame);

} // namespace arvento::win32
