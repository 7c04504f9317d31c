/*
 * Loads the program's icons and banner from the executable's own resources through LoadImageA.
 */
#include "win32/common/artwork.h"

#include "win32/common/resource.h"

namespace arvento::win32 {

HICON LoadIconSized(int id, int width, int height)
{
    return static_cast<HICON>(
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
}

HBITMAP LoadBanner(int scaledWidth)
{
    // Widths above 600 pixels take the double-size banner; e.g. 700 picks IDB_BANNER_2X.
    const int id = scaledWidth > 600 ? IDB_BANNER_2X : IDB_BANNER;
    return static_cast<HBITMAP>(
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

} // namespace arvento::win32
