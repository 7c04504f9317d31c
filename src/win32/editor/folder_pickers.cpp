/*
 * Shows the shell's folder browser for the two public pickers, both going through browse. It first
 * empties a start folder that does not exist, then either hands the request to the test hook or
 * runs SHBrowseForFolderA. browseCallback receives an Opening that lives on browse's stack, and it
 * centres the dialog and selects the start folder once the dialog has initialised. SelectDirectory
 * works on a copy of the caller's string, while BrowseForDirectory lets browse change the caller's
 * string directly.
 */
#include "win32/editor/folder_pickers.h"

#include <shlobj.h>

#include <vector>

#include "platform/files.h"
#include "platform/at_exit.h"

namespace arvento::win32 {

namespace {

// A function-local static, built on first use; it stays empty until setFolderPickerHook stores a
// hook.
FolderPickerHook& pickerHook()
{
    static FolderPickerHook hook;
    return hook;
}

struct Opening {
    const char* preselect = nullptr; // nullptr: nothing
    bool centre = false;
};

int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM, LPARAM data)
{
    // Only the initialisation message is handled. data is the address of browse's Opening, which
    // stays valid because SHBrowseForFolderA returns before browse does.
    if (message != BFFM_INITIALIZED || data == 0)
        return 0;
    const auto* opening = reinterpret_cast<const Opening*>(data);
    // Centred in the work area: with a work area spanning 0 to 1920 and a dialog 600 wide, left =
    // 0 + (1920 - 600) / 2 = 660.
    if (opening->centre) {
        RECT frame {};
        ::GetWindowRect(dialog, &frame);
        RECT area {};
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        ::SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - (frame.right - frame.left)) / 2,
                       area.top + (area.bottom - area.top - (frame.bottom - frame.top)) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER);
    }
    if (opening->preselect)
        ::SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(opening->preselect));
    return 0;
}

// The item list of root (desktop-relative), or none when root is empty or not understood.
LPITEMIDLIST rootItem(HWND owner, const std::string& root)
{
    // An empty root gives a null pidlRoot, so the browser's top is the desktop.
    if (root.empty())
        return nullptr;
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)) || !desktop)
        return nullptr;
    std::vector<wchar_t> wide(root.size() + 1);
    const int n = ::MultiByteToWideChar(CP_ACP, 0, root.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    LPITEMIDLIST item = nullptr;
    // If the conversion fails, n is 0, ParseDisplayName is never called and item stays null.
    if (n > 0 && FAILED(desktop->ParseDisplayName(owner, nullptr, wide.data(), nullptr, &item, nullptr)))
        item = nullptr;
    desktop->Release();
    return item;
}

bool browse(FolderPicker picker, HWND owner, const std::string& caption, const std::string& root,
            std::string& directory, unsigned flags, bool centre)
{
    if (!directory.empty() && !platform::directoryExists(directory))
        directory.clear();
    if (const FolderPickerHook& hook = pickerHook()) {
        // The hook is told of a new-folder button only when the new-style flag is set and the
        // no-new-folder flag is clear.
        const bool newFolder = (flags & present::kBrowseNewStyle) != 0 && (flags & present::kBrowseNoNewFolder) == 0;
        const std::optional<std::string> chosen = hook({picker, caption, root, directory, newFolder});
        if (!chosen)
            return false;
        directory = *chosen;
        return true;
    }
    // Drives without a medium give no system box while the dialog looks at them.
    const UINT errorMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    // Runs on every return, including the hook-free early returns below.
    AtExit restoreErrors([errorMode] { ::SetErrorMode(errorMode); });

    char path[MAX_PATH] = {};
    const Opening opening {directory.empty() ? nullptr : directory.c_str(), centre};
    // A null top, from an empty or unparsable root, still lets the dialog open at the desktop.
    LPITEMIDLIST top = rootItem(owner, root);
    AtExit freeTop([top] {
        if (top)
            ::CoTaskMemFree(top);
    });
    BROWSEINFOA info {};
    info.hwndOwner = owner;
    info.pidlRoot = top;
    info.pszDisplayName = path;
    info.lpszTitle = caption.c_str();
    info.ulFlags = flags;
    info.lpfn = &browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&opening);
    LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
    if (!chosen)
        return false;
    // This fails for a chosen item that has no file-system path; the item list is freed in either
    // case.
    const bool named = ::SHGetPathFromIDListA(chosen, path) != FALSE;
    ::CoTaskMemFree(chosen);
    if (!named)
        return false;
    directory = path;
    return true;
}

} // namespace

bool SelectDirectory(HWND owner, const std::string& caption, const std::string& root, std::string& directory)
{
    // The copy keeps the caller's directory untouched on cancel, including the emptying of a
    // folder that no longer exists.
    std::string chosen = directory;
    if (!browse(FolderPicker::Source, owner, caption, root, chosen, BrowseFlags(false, false, false), true))
        return false;
    directory = chosen;
    return true;
}

bool BrowseForDirectory(HWND owner, const std::string& caption, const std::string& root, std::string& directory,
                        bool showEdit, bool showFiles, bool allowNewFolder)
{
    return browse(FolderPicker::Destination, owner, caption, root, directory,
                  BrowseFlags(showEdit, showFiles, allowNewFolder), false);
}

void setFolderPickerHook(FolderPickerHook hook)
{
    pickerHook() = std::move(hook);
}

} // namespace arvento::win32
