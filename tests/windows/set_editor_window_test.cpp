// The set editor's window with its folder pickers answered by their hook:
// "..." beside the source names the set after the chosen folder, "..." beside
// the destination fills it, and OK writes what they chose to the set file.
// The buttons are pressed from a timer that runs in the editor's own modal
// loop. Wine without a display makes no windows: the headless run skips
// them, and the keyboard drive (scripts/windows-drive.sh) runs them again on
// its X display.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/at_exit.h"
#include "sets/profile_file.h"
#include "support/temp_dir.h"
#include "win32/common/resource.h"
#include "win32/editor/TForm2.h"
#include "win32/editor/folder_pickers.h"

namespace arvento::win32 {
namespace {

bool windowsCanBeMade()
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (window)
        DestroyWindow(window);
    return window != nullptr;
}

std::string textOf(HWND editor, int id)
{
    char text[1024] {};
    GetDlgItemTextA(editor, id, text, sizeof(text));
    return text;
}

// What the buttons left in the fields, read while the editor was open.
struct Seen {
    std::string name;
    std::string source;
    std::string destination;
};

void press(HWND editor, int id)
{
    SendMessageA(editor, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(editor, id)));
}

// Both "..." buttons, then OK, then Cancel, which closes an editor OK left
// open. The timer is the editor's owner's, which carries what was seen.
void CALLBACK pressButtons(HWND owner, UINT, UINT_PTR timer, DWORD)
{
    HWND editor = FindWindowA("TForm2", nullptr);
    if (!editor || !IsWindowVisible(editor))
        return;
    KillTimer(owner, timer);
    press(editor, IDC_Button1);
    press(editor, IDC_Button2);
    *reinterpret_cast<Seen*>(GetWindowLongPtrA(owner, GWLP_USERDATA))
        = {textOf(editor, IDC_Edit1), textOf(editor, IDC_Edit2), textOf(editor, IDC_Edit3)};
    press(editor, IDC_Button3);
    press(editor, IDC_Button4);
}

TEST(SetEditorWindow, PickersNameTheSetAndFillTheDestination)
{
    if (!windowsCanBeMade()) {
        GTEST_SKIP() << "no display: windows cannot be made";
    }
    test::TempDir dir;
    const std::string music = dir / "home/Music";
    const std::string backup = dir / "backup";
    test::makeDirs(music);
    test::makeDirs(backup);
    const struct Case {
        const char* name;
        std::optional<std::string> source; // nothing: Cancel
        std::optional<std::string> destination;
        bool saved;
    } cases[] = {
        {"both chosen", music, backup, true},
        {"destination cancelled", music, std::nullopt, true},
        // No source, no name: OK writes nothing.
        {"source cancelled", std::nullopt, backup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / (std::string(c.name) + ".ini");
        test::writeFile(file, "");
        std::vector<FolderPickerRequest> asked;
        setFolderPickerHook([&](const FolderPickerRequest& request) {
            asked.push_back(request);
            return request.picker == FolderPicker::Source ? c.source : c.destination;
        });
        AtExit unhook([] { setFolderPickerHook({}); });
        Seen seen;
        HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        AtExit destroy([owner] { DestroyWindow(owner); });
        SetWindowLongPtrA(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
        SetTimer(owner, 1, 20, pressButtons);

        const bool saved
            = OpenSetEditor(owner, EditorRequest {present::EditorMode::Add, {}, {}, SetFileLocation(file), {}});

        EXPECT_EQ(saved, c.saved);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].picker, FolderPicker::Source);
        EXPECT_EQ(asked[0].caption, "Select source directory :");
        EXPECT_EQ(asked[0].start, "");
        EXPECT_FALSE(asked[0].newFolderButton);
        EXPECT_EQ(asked[1].picker, FolderPicker::Destination);
        EXPECT_EQ(asked[1].caption, "Select destination directory :");
        EXPECT_TRUE(asked[1].newFolderButton);
        EXPECT_EQ(seen.name, c.source ? "Music" : "");
        EXPECT_EQ(seen.source, c.source.value_or(""));
        EXPECT_EQ(seen.destination, c.destination.value_or(""));

        const ProfileFile written(file);
        const std::vector<std::string> sets = written.ReadSections();
        ASSERT_EQ(sets.size(), c.saved ? 1u : 0u);
        if (c.saved) {
            EXPECT_EQ(written.ReadString(sets[0], "setname", ""), "Music");
            EXPECT_EQ(written.ReadString(sets[0], "source", ""), music);
            EXPECT_EQ(written.ReadString(sets[0], "destination", ""), c.destination.value_or(""));
        }
    }
}

} // namespace
} // namespace arvento::win32
