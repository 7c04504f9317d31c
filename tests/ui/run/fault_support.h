#pragma once
// Shared pieces of the fault tests of the run window: real files with chosen
// times, directory listings, and a run of one set through the main window.
#include <QTest>
#include <algorithm>
#include <dirent.h>
#include <functional>
#include <string>
#include <vector>

#include "ui/run/TForm4.h"
#include "support/gui_support.h"
#include "support/run_window.h"
#include "support/set_files.h"
#include "support/window_controls.h"
#include "support/temp_dir.h"

namespace arvento::test {

inline constexpr std::int64_t kOld = 1600000000;
inline constexpr std::int64_t kNew = 1700000000;

inline void fileAt(const std::string& path, const std::string& content, std::int64_t mtime)
{
    writeFile(path, content);
    setMtime(path, mtime);
}

// Bytes that are not text: every byte value, and a length that is not a
// multiple of the copy's chunk.
inline std::string binaryContent(std::size_t size, unsigned seed)
{
    std::string out(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return out;
}

// Drives the next run window the main window opens: once its list is
// complete, presses Start, waits for the pass to end, presses Close.
inline void onNextRunWindowStartAndClose()
{
    OnNextModalWhen(
        [](QWidget* w) {
            auto* form = qobject_cast<ui::TForm4*>(w);
            return form && listed(form);
        },
        [](QWidget* w) {
            auto* form = qobject_cast<ui::TForm4*>(w);
            QVERIFY(startAndWaitForPass(*form));
            controls(*form).Button3->click();
        });
}

} // namespace arvento::test
