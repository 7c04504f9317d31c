// Opens the Windows run window on one set of a set file, as the main window's
// Run set does, for the keyboard drive under Wine before and beside the real
// program: run_window_host <set file> <set id> <outcome file>. The outcome
// file receives "started=<0|1> leftOut=<n>" once the window has closed.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "sets/backup_set.h"
#include "sets/profile_file.h"
#include "win32/common/dialogs.h"
#include "win32/run/run_window.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: run_window_host <set file> <set id> <outcome file>\n");
        return 2;
    }
    using namespace arvento;
    try {
        win32::RunRequest request;
        {
            const ProfileFile file(argv[1]);
            request.set = ReadSet(file, argv[2]);
        }
        request.caption = request.set.name;
        request.setFile = SetFileLocation(argv[1]);
        const win32::RunOutcome outcome = win32::OpenRunWindow(nullptr, request);
        if (std::FILE* out = std::fopen(argv[3], "w")) {
            std::fprintf(out, "started=%d leftOut=%d\n", outcome.started ? 1 : 0, outcome.filesLeftOut);
            std::fclose(out);
        }
        return 0;
    } catch (const std::exception& error) {
        win32::ShowErrorBox(nullptr, error.what());
        return 1;
    }
}
