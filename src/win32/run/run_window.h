#pragma once
// The run window of the Windows front end: lists one set's files, and on
// Start checks the room, stamps the set's date and deals with the files
// through the core's run session, with progress, Stop/Pause and resume, the
// overwrite question with its four answers, and the run report.
#include <windows.h>

#include <string>

#include "platform/worker.h"
#include "sets/backup_set.h"
#include "sets/set_file.h"

namespace arvento::win32 {

// What a run window is opened on.
struct RunRequest {
    // The set, as its opener read it from the set file; its date is stamped
    // under set.id.
    BackupSet set;
    // The caption of the set's row (UTF-8): the window's title and set name.
    std::string caption;
    // The opener's frame top-left: messages placed by offset are placed from it.
    POINT messageOrigin {};
    SetFileLocation setFile;
    // Where a worker stuck on a drive is left when the window closes; the
    // window keeps its own when none is given.
    platform::LeftBehind* leftBehind = nullptr;
};

struct RunOutcome {
    // Start was pressed in the window.
    bool started = false;
    // Listed files its passes left without a current backup copy.
    int filesLeftOut = 0;
};

// Modal over owner; returns when the window is closed.
RunOutcome OpenRunWindow(HWND owner, const RunRequest& request);

} // namespace arvento::win32
