#pragma once
// Tells a window that something changed in the folder of its set file (a
// scheduled run from the command line stamped a date, another window saved):
// the shell's change notification on that folder is waited for on a small
// thread of its own, which posts a message to the window for each notice.
// The window thread never looks at the drive to find out.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "platform/worker.h"

namespace arvento::win32 {

class SetFileWatch {
public:
    SetFileWatch() = default;
    // Stops the watch's thread and waits for it (it only waits on handles).
    ~SetFileWatch();
    SetFileWatch(const SetFileWatch&) = delete;
    SetFileWatch& operator=(const SetFileWatch&) = delete;

    // Watches the folder that holds setFile, posting message to window for
    // every notice; false (nothing watched) when the folder cannot be watched,
    // e.g. it does not exist yet. A watch already running is kept.
    bool Start(const std::string& setFile, HWND window, UINT message);
    bool Watching() const { return change_.handle != nullptr; }

private:
    // A change notification is closed by its own function, not CloseHandle,
    // so UniqueHandle cannot hold it.
    struct ChangeNotification {
        HANDLE handle = nullptr;
        ~ChangeNotification()
        {
            if (handle)
                ::FindCloseChangeNotification(handle);
        }
    };
    ChangeNotification change_;
    platform::UniqueHandle stop_;
    // Declared last, so it has ended before the handles it waits on close.
    platform::Worker worker_;
};

} // namespace arvento::win32
