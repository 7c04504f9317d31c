// The Windows front end's message boxes, shown for real: the keys reach the
// box as the keyboard would send them (posted to the focused control, so the
// dialog manager sees them), and the result, the buttons' order, the title
// and the placement are read back from the box itself. Wine without a display
// makes no windows: the headless run skips them, and the keyboard drive
// (scripts/windows-drive.sh) runs them again on its X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "win32/common/dialogs.h"

namespace arvento::win32 {
namespace {

// How each step reaches the box: Enter, Escape and Tab as key-downs, a letter as a typed
// character, Alt and a letter as a system character, and CloseBox as the title bar's close command
// rather than a key.
enum class Key { Enter, Escape, CloseBox, Letter, AltLetter, Tab };

// One step of a script; letter is read only for Letter and AltLetter.
struct Press {
    Key key;
    wchar_t letter = 0;
};

// What the box showed, read while it was open.
struct Seen {
    std::wstring title;
    std::vector<std::wstring> buttons; // left to right
    RECT frame {};
};

// State shared by showWith and the timer callback step: the presses are played in order from next,
// box is found once, and seen is filled the first time the box is found.
struct Script {
    explicit Script(std::vector<Press> keys)
        : presses(std::move(keys))
    {}
    std::vector<Press> presses;
    Seen seen;
    HWND box = nullptr;
    std::size_t next = 0;
};

// EnumChildWindows callback that collects every child of class Button as its screen left edge and
// caption, into the vector passed in param; returning TRUE goes on through all children.
BOOL CALLBACK collectButton(HWND child, LPARAM param)
{
    wchar_t className[32] {};
    GetClassNameW(child, className, 32);
    if (std::wstring(className) == L"Button") {
        auto* found = reinterpret_cast<std::vector<std::pair<int, std::wstring>>*>(param);
        wchar_t text[64] {};
        GetWindowTextW(child, text, 64);
        RECT rect {};
        GetWindowRect(child, &rect);
        found->push_back({rect.left, text});
    }
    return TRUE;
}

// Picks the first visible window of the dialog class on this thread and stops the enumeration
// there by returning FALSE; hidden ones, such as the owner, are passed over.
BOOL CALLBACK findBox(HWND window, LPARAM param)
{
    wchar_t className[16] {};
    GetClassNameW(window, className, 16);
    if (std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
        reinterpret_cast<Script*>(param)->box = window;
        return FALSE;
    }
    return TRUE;
}

// Posts rather than sends, so each key goes through the box's own modal loop, where the dialog
// manager turns Enter, Escape, Tab and mnemonics into button choices.
void send(HWND box, const Press& press)
{
    HWND focus = GetFocus();
    // Before any control has focus the key goes to the box itself.
    if (!focus)
        focus = box;
    switch (press.key) {
    case Key::Enter:
        PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
        break;
    case Key::Escape:
        PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
        break;
    case Key::CloseBox:
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Key::Letter:
        PostMessageW(focus, WM_CHAR, press.letter, 1);
        break;
    case Key::AltLetter:
        // Bit 29 of lParam is the context code saying Alt is held, which makes the character a
        // mnemonic that needs Alt.
        PostMessageW(focus, WM_SYSCHAR, press.letter, 1 | (1 << 29));
        break;
    case Key::Tab:
        PostMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
        break;
    }
}

// The script rides on the box's owner, a hidden window whose timer plays it.
void CALLBACK step(HWND owner, UINT, UINT_PTR, DWORD)
{
    // The Script pointer was stored in the owner's user data by showWith. Ticks before the box
    // exists return here with nothing sent.
    Script& script = *reinterpret_cast<Script*>(GetWindowLongPtrW(owner, GWLP_USERDATA));
    if (!script.box) {
        EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&script));
        if (!script.box)
            return;
        wchar_t title[128] {};
        GetWindowTextW(script.box, title, 128);
        script.seen.title = title;
        GetWindowRect(script.box, &script.seen.frame);
        std::vector<std::pair<int, std::wstring>> buttons;
        EnumChildWindows(script.box, collectButton, reinterpret_cast<LPARAM>(&buttons));
        // Pairs sort by left edge first, so the captions come out left to right.
        std::sort(buttons.begin(), buttons.end());
        for (const auto& button : buttons)
            script.seen.buttons.push_back(button.second);
    }
    // One press per tick, so each key is handled before the next is posted; once the presses run
    // out, later ticks do nothing.
    if (script.next < script.presses.size())
        send(script.box, script.presses[script.next++]);
}

// Whether windows can be made here (Wine has no display driver headless).
bool windowsCanBeMade()
{
    // A one-pixel hidden popup is made and destroyed at once; only whether creation succeeds
    // matters.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
    if (!window)
        return false;
    DestroyWindow(window);
    return true;
}

// The timer is set on the owner, a popup never made visible, and its ticks run inside
// MessageDlgPos's modal loop on this thread. x and y of -1 leave the box unplaced, which the
// placement test expects to be centred. The timer is killed before returning, so no tick runs
// after the call.
int showWith(Script& script, DlgType type, MsgButtons buttons, int x = -1, int y = -1)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&script));
    SetTimer(owner, 1, 20, step);
    const int result = MessageDlgPos(owner, "Overwrite C:\\a.txt ?", type, buttons, x, y);
    KillTimer(owner, 1);
    DestroyWindow(owner);
    return result;
}

constexpr MsgButtons kOverwrite = mbYes | mbNo | mbNoToAll | mbYesToAll;

struct KeyCase {
    const char* name;
    MsgButtons buttons;
    std::vector<Press> presses;
    int result;
};

TEST(MessageBoxes, KeysGiveTheirResults)
{
    if (!windowsCanBeMade()) {
        GTEST_SKIP() << "no display: windows cannot be made";
    }
    // Escape on the four answers gives No and the close box gives Cancel, while on OK alone Escape
    // gives OK but the close box still gives Cancel.
    const KeyCase cases[] = {
        {"enter on the four answers", kOverwrite, {{Key::Enter}}, mrYes},
        {"escape on the four answers", kOverwrite, {{Key::Escape}}, mrNo},
        {"close box on the four answers", kOverwrite, {{Key::CloseBox}}, mrCancel},
        {"the letter of No", kOverwrite, {{Key::Letter, L'n'}}, mrNo},
        {"the letter of Yes", kOverwrite, {{Key::Letter, L'Y'}}, mrYes},
        // A letter alone never answers for every later question.
        {"the letter of No to All alone", kOverwrite, {{Key::Letter, L'o'}, {Key::Escape}}, mrNo},
        {"the letter of Yes to All alone", kOverwrite, {{Key::Letter, L'a'}, {Key::Enter}}, mrYes},
        {"Alt and the letter of No to All", kOverwrite, {{Key::AltLetter, L'o'}}, mrNoToAll},
        {"Alt and the letter of Yes to All", kOverwrite, {{Key::AltLetter, L'a'}}, mrYesToAll},
        {"Tab to No and Enter", kOverwrite, {{Key::Tab}, {Key::Enter}}, mrNo},
        {"enter on OK", mbOK, {{Key::Enter}}, mrOk},
        {"escape on OK", mbOK, {{Key::Escape}}, mrOk},
        {"close box on OK", mbOK, {{Key::CloseBox}}, mrCancel},
        {"escape on OK and Cancel", mbOK | mbCancel, {{Key::Escape}}, mrCancel},
        {"enter on OK and Cancel", mbOK | mbCancel, {{Key::Enter}}, mrOk},
        {"escape on Yes and No", mbYes | mbNo, {{Key::Escape}}, mrNo},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Script for each case, so the box is looked up anew and the presses start from
        // the first.
        Script script(c.presses);
        EXPECT_EQ(showWith(script, DlgType::Warning, c.buttons), c.result);
    }
}

TEST(MessageBoxes, ButtonsStandInTheirOrderUnderTheTitleOfTheirKind)
{
    if (!windowsCanBeMade()) {
        GTEST_SKIP() << "no display: windows cannot be made";
    }
    Script script({{Key::Escape}});
    // The buttons are asked for in reverse, yet the expected order below is fixed: Yes, No, No to
    // All, Yes to All.
    showWith(script, DlgType::Warning, mbYesToAll | mbNoToAll | mbNo | mbYes);
    EXPECT_EQ(script.seen.title, L"Warning");
    EXPECT_EQ(script.seen.buttons, (std::vector<std::wstring> {L"&Yes", L"&No", L"N&o to All", L"Yes to &All"}));

    const std::pair<DlgType, const wchar_t*> titles[] = {
        {DlgType::Error, L"Error"},
        {DlgType::Information, L"Information"},
        {DlgType::Confirmation, L"Confirmation"},
        {DlgType::Custom, L"Arvento 2.3"},
    };
    for (const auto& [type, title] : titles) {
        Script titled({{Key::Enter}});
        showWith(titled, type, mbOK | mbCancel);
        EXPECT_EQ(titled.seen.title, title);
        EXPECT_EQ(titled.seen.buttons, (std::vector<std::wstring> {L"OK", L"Cancel"}));
    }
}

TEST(MessageBoxes, APlacedBoxHasItsCornerThere)
{
    if (!windowsCanBeMade()) {
        GTEST_SKIP() << "no display: windows cannot be made";
    }
    // With a position given, the frame's top-left corner is expected exactly there.
    Script script({{Key::Enter}});
    showWith(script, DlgType::Error, mbOK, 150, 170);
    EXPECT_EQ(script.seen.frame.left, 150);
    EXPECT_EQ(script.seen.frame.top, 170);

    // Otherwise centred on the screen.
    Script centred({{Key::Enter}});
    showWith(centred, DlgType::Error, mbOK);
    const int width = centred.seen.frame.right - centred.seen.frame.left;
    // Unplaced, the box is centred: on a 1024-pixel-wide screen a 300-pixel box has left edge
    // (1024 - 300) / 2 = 362, and the 1 allows for rounding.
    EXPECT_NEAR(centred.seen.frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, 1);
}

TEST(MessageBoxes, TheHookAnswersInsteadOfABox)
{
    std::vector<ShownMessage> shown;
    // With a hook set no box appears: each call is recorded and answered Yes.
    setMessageBoxHook([&](const ShownMessage& box) {
        shown.push_back(box);
        return mrYes;
    });
    EXPECT_EQ(MessageDlgPos(nullptr, "Question", DlgType::Confirmation, mbYes | mbNo, 10, -1), mrYes);
    ShowMessage(nullptr, "Plain");
    // The full stop follows a text whose last character sorts after it, and
    // only such a text.
    ShowErrorBox(nullptr, "Unable to write to C:\\x.ini");
    // The last byte of the first text sorts after the full stop and it gains one; a final
    // exclamation mark sorts before it and a final full stop equals it, so those two and the empty
    // text stay as they are; a last byte above 0x7F gains one.
    ShowErrorBox(nullptr, "Failed!");
    ShowErrorBox(nullptr, "Done.");
    ShowErrorBox(nullptr, "");
    ShowErrorBox(nullptr, "Caf\xc3\xa9");
    // Cleared before the assertions, so a failing ASSERT cannot leave the hook set for later
    // tests.
    setMessageBoxHook({});

    // Seven records: one MessageDlgPos, one ShowMessage and five ShowErrorBox calls.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0].title, "Confirmation");
    EXPECT_EQ(shown[0].x, 10);
    EXPECT_EQ(shown[0].y, -1);
    // ShowMessage is shown as a Custom box with only OK, under the program's own title.
    EXPECT_EQ(shown[1].title, "Arvento 2.3");
    EXPECT_EQ(shown[1].type, DlgType::Custom);
    EXPECT_EQ(shown[1].buttons, MsgButtons(mbOK));
    EXPECT_EQ(shown[2].title, "Arvento 2.3");
    EXPECT_EQ(shown[2].type, DlgType::Error);
    const char* texts[] = {"Unable to write to C:\\x.ini.", "Failed!", "Done.", "", "Caf\xc3\xa9."};
    // The five error texts are records 2 to 6, in the order they were shown.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shown[2 + i].text, texts[i]);
}

} // namespace
} // namespace arvento::win32
