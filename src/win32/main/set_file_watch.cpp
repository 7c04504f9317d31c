#include "win32/main/set_file_watch.h"

#include <stop_token>

namespace arvento::win32 {

SetFileWatch::~SetFileWatch()
{
    // The thread ends at the stop event; the worker then joins it.
    if (stop_.valid())
        ::SetEvent(stop_.get());
}

bool SetFileWatch::Start(const std::string& setFile, HWND window, UINT message)
{
    if (Watching())
        return true;
    const std::size_t slash = setFile.find_last_of("\\/");
    if (slash == std::string::npos)
        return false;
    // A drive's root keeps its backslash ("C:\").
    const std::string folder = setFile.substr(0, slash == 2 && setFile[1] == ':' ? slash + 1 : slash);
    // A rename into place (how the set file is saved), a write, a new size.
    const HANDLE change = ::FindFirstChangeNotificationA(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
    if (change == INVALID_HANDLE_VALUE)
        return false;
    if (!stop_.valid())
        stop_.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!stop_.valid()) {
        ::FindCloseChangeNotification(change);
        return false;
    }
    change_.handle = change;
    worker_.start([change, stop = stop_.get(), window, message](std::stop_token) {
        const HANDLE handles[] = {stop, change};
        while (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            ::PostMessageA(window, message, 0, 0);
            if (!::FindNextChangeNotification(change))
                return;
        }
    });
    return true;
}

} // namespace arvento::win32
