#pragma once
// The program's pictures, made from the SVG artwork at build time and kept in
// the executable's resources: icons in several sizes (the one nearest the
// asked size is taken) and the banner as a bitmap at one and two times.
#include <windows.h>

namespace arvento::win32 {

// The icon resource id at width x height screen pixels; the caller destroys it.
HICON LoadIconSized(int id, int width, int height);
// The banner picture for the screen's scale; the caller deletes it.
HBITMAP LoadBanner(int scaledWidth);

} // namespace arvento::win32
