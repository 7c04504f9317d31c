/*
 * The set editor. OpenSetEditor makes a TForm2, which creates its window, builds and fills the
 * controls in FormCreate, and runs modally until done_ is set. OK gathers the fields, has
 * present::SaveEditedSet write them to the set file, and then calls the request's list rebuild
 * while saving_ blocks further commands. Each filled box remembers in shown_ the exact bytes it
 * was given, so a value the user left alone is written back unchanged. Enter and Escape reach
 * FormKeyDown through the key preview before the dialog keys see them.
 */
#include "win32/editor/TForm2.h"

#include <commctrl.h>

#include <map>
#include <vector>

#include "platform/files.h"
#include "sets/profile_file.h"
#include "platform/at_exit.h"
#include "win32/common/error_guard.h"
#include "win32/common/layout.h"
#include "win32/common/message_loop.h"
#include "win32/common/resource.h"
#include "win32/common/window_setup.h"
#include "win32/editor/folder_pickers.h"

namespace arvento::win32 {

namespace {

constexpr const char* kClassName = "TForm2";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// Room between a label and the box beside it.
constexpr int kLabelGap = 4;

// Reads through a buffer one longer than the reported length, to make room for the terminator.
// Building the string from data() stops at the first NUL, and an empty text gives "".
std::string windowText(HWND window)
{
    const int length = ::GetWindowTextLengthA(window);
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    ::GetWindowTextA(window, text.data(), length + 1);
    return std::string(text.data());
}

class TForm2 final : public KeyPreview {
public:
    explicit TForm2(EditorRequest request)
        : request_(std::move(request))
    {}
    ~TForm2() override
    {
        if (hwnd_ && ::IsWindow(hwnd_))
            ::DestroyWindow(hwnd_);
        if (font_)
            ::DeleteObject(font_);
    }

    bool Open(HWND owner)
    {
        // The client area is 342 x 253 in 96-dpi pixels. The window procedure finds this object
        // through GWLP_USERDATA.
        hwnd_ = CreateOwnedWindow(owner, kClassName, "Options", kStyle, kExStyle, SIZE {342, 253}, &TForm2::windowProc,
                                  this);
        if (!hwnd_)
            return false;
        RunOwnedWindow(
            hwnd_, owner, *this,
            [this, owner] {
                // FormCreate runs under Guard, so a failure while building or filling is shown and
                // the window still opens. FormActivate then sets the caption and the focus.
                Guard(owner, [this] { FormCreate(); });
                FormActivate();
            },
            [this] { return done_; });
        // saved_ is set only after SaveEditedSet returns. Cancel, Escape and the close box leave
        // it false.
        return saved_;
    }

    bool FormKeyDown(const MSG& key) override
    {
        // Only WM_KEYDOWN is taken here. WM_SYSKEYDOWN, such as Alt shortcuts, passes on to the
        // dialog keys.
        if (key.message != WM_KEYDOWN)
            return false;
        // A list that is open takes its own Enter and Escape.
        for (HWND box : {ComboBox1, ComboBox2})
            if (::SendMessageA(box, CB_GETDROPPEDSTATE, 0, 0))
                return false;
        if (key.wParam == VK_ESCAPE) {
            Button4Click();
            return true;
        }
        if (key.wParam == VK_RETURN) {
            // Returning true keeps IsDialogMessageA from also handling this Enter.
            Guard(hwnd_, [this] { Button3Click(); });
            return true;
        }
        return false;
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<TForm2*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self)
            return ::DefWindowProcA(hwnd, message, wParam, lParam);
        switch (message) {
        case WM_COMMAND:
            // Click notifications (BN_CLICKED is zero) are taken, and so are commands that carry
            // no control handle. Other notifications, such as edit or combo box changes, fall
            // through to DefWindowProcA.
            if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
                self->command(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_CLOSE:
            // The close box acts as Cancel, so it is ignored during a save like Cancel is.
            self->Button4Click();
            return 0;
        default:
            break;
        }
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void command(int id)
    {
        // Every command runs under Guard, so an exception from a folder picker or from the save
        // shows the error box and the dialog stays open.
        Guard(hwnd_, [&] {
            switch (id) {
            case IDC_Button1:
                Button1Click();
                break;
            case IDC_Button2:
                Button2Click();
                break;
            case IDC_Button3:
            case IDOK:
                Button3Click();
                break;
            case IDC_Button4:
            case IDCANCEL:
                Button4Click();
                break;
            default:
                break;
            }
        });
    }

    void FormCreate()
    {
        font_ = CreateWindowFont();
        const DWORD edit = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
        const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        const DWORD label = WS_VISIBLE | SS_LEFT;
        // Created in tab order; the labels take no part in it.
        Label1 = CreateControl(hwnd_, IDC_Label1_Editor, WC_STATICA, "Set name :", label, 15, 14, 52, 13);
        Edit1 = CreateControl(hwnd_, IDC_Edit1, WC_EDITA, "", edit, 87, 11, 241, 21, WS_EX_CLIENTEDGE);
        Label2 = CreateControl(hwnd_, IDC_Label2, WC_STATICA, "Source directory  :", label, 15, 38, 89, 13);
        Edit2 = CreateControl(hwnd_, IDC_Edit2, WC_EDITA, "", edit, 15, 57, 274, 21, WS_EX_CLIENTEDGE);
        Button1 = CreateControl(hwnd_, IDC_Button1, WC_BUTTONA, "...", button, 295, 57, 33, 21);
        Label5 = CreateControl(hwnd_, IDC_Label5, WC_STATICA, "Destination directory :", label, 15, 84, 107, 13);
        Edit3 = CreateControl(hwnd_, IDC_Edit3, WC_EDITA, "", edit, 15, 103, 274, 21, WS_EX_CLIENTEDGE);
        Button2 = CreateControl(hwnd_, IDC_Button2, WC_BUTTONA, "...", button, 295, 103, 33, 22);
        Label4 = CreateControl(hwnd_, IDC_Label4, WC_STATICA, "Include subdirectories :", label, 15, 139, 112, 13);
        // A combo box's height includes its open list.
        ComboBox1 = CreateControl(hwnd_, IDC_ComboBox1, WC_COMBOBOXA, "",
                                  WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 143, 136, 58, 120);
        Label3 = CreateControl(hwnd_, IDC_Label3, WC_STATICA, "Filter :", label, 15, 176, 31, 13);
        ComboBox2
            = CreateControl(hwnd_, IDC_ComboBox2, WC_COMBOBOXA, "",
                            WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 56, 173, 233, 160);
        // BS_DEFPUSHBUTTON makes OK the button that the dialog keys press for Enter.
        Button3 = CreateControl(hwnd_, IDC_Button3, WC_BUTTONA, "&OK", button | BS_DEFPUSHBUTTON, 15, 214, 114, 25);
        Button4 = CreateControl(hwnd_, IDC_Button4, WC_BUTTONA, "&Cancel", button, 214, 214, 114, 25);
        ApplyFont(hwnd_, font_);
        // This must run after every label and box exists, because it measures the labels and moves
        // the boxes.
        fitLabels();

        for (const char* item : present::kSubItems)
            ::SendMessageA(ComboBox1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (const char* item : present::kFilterPresets)
            ::SendMessageA(ComboBox2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // The open list is wide enough for the longest preset.
        ::SendMessageA(ComboBox2, CB_SETDROPPEDWIDTH, Scaled(300), 0);
        ::SendMessageA(ComboBox1, CB_SETCURSEL, 0, 0);

        const present::EditorFields fields
            = present::FieldsForOpening(request_.mode, request_.setFile, request_.setId, request_.caption);
        // With an empty setId no stored values are shown. The filter is filled only in Add mode,
        // and in any other mode the boxes stay blank.
        if (!request_.setId.empty()) {
            showBytes(Edit1, request_.caption);
            // The caption shows the set's stored name: keep those bytes for it.
            if (shown_[Edit1].text == fields.storedName)
                shown_[Edit1].bytes = fields.storedName;
            showBytes(Edit2, fields.source);
            ::SendMessageA(ComboBox1, CB_SETCURSEL, static_cast<WPARAM>(fields.subItem), 0);
            showBytes(Edit3, fields.destination);
        }
        if (!request_.setId.empty() || request_.mode == present::EditorMode::Add)
            showBytes(ComboBox2, fields.filter);
    }

    // Labels take their text's width in the window's font; where it is wider
    // than laid out, the box beside it starts after it.
    void fitLabels()
    {
        HDC dc = ::GetDC(hwnd_);
        HGDIOBJ old = ::SelectObject(dc, font_);
        // Each row holds a label, the box to its right (none where the box sits below the label),
        // and whether that box keeps its right edge when it has to move.
        const struct {
            HWND label;
            HWND box;
            bool keepRightEdge;
        } rows[] = {{Label1, Edit1, true},
                    {Label4, ComboBox1, false},
                    {Label3, ComboBox2, true},
                    {Label2, nullptr, false},
                    {Label5, nullptr, false}};
        for (const auto& row : rows) {
            const std::string text = windowText(row.label);
            SIZE size {};
            ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
            RECT place {};
            ::GetWindowRect(row.label, &place);
            ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&place), 2);
            ::SetWindowPos(row.label, nullptr, 0, 0, size.cx + 1, place.bottom - place.top,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (!row.box)
                continue;
            // Example at 96 dpi: Label1 is at 15. If it measures 80 px, left = 15+80+1+4 = 100,
            // which is past Edit1's 87. Edit1 then moves to 100, keeps its right edge at 328 and
            // narrows to 228.
            const int left = place.left + size.cx + 1 + Scaled(kLabelGap);
            RECT box {};
            ::GetWindowRect(row.box, &box);
            ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&box), 2);
            if (left <= box.left)
                continue;
            // Without keepRightEdge the box shifts right by the overlap and keeps its width.
            const int right = row.keepRightEdge ? box.right : box.right + (left - box.left);
            ::SetWindowPos(row.box, nullptr, left, box.top, right - left, box.bottom - box.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(hwnd_, dc);
    }

    void FormActivate()
    {
        // In Add mode the name box is hidden, and the name is taken from the source directory
        // instead.
        if (request_.mode == present::EditorMode::Add) {
            ::ShowWindow(Edit1, SW_HIDE);
            ::ShowWindow(Label1, SW_HIDE);
            ::SetWindowTextA(hwnd_, "Add Set");
            ::SetFocus(Edit2);
        } else {
            ::SetWindowTextA(hwnd_, "Edit Set");
            ::SetFocus(Edit1);
        }
        // Worked out after the boxes are filled, from the request's set id and the name now shown
        // in Edit1.
        editedSetId_ = present::EditedSetIdFor(request_.setId, windowText(Edit1));
    }

    void Button1Click()
    {
        if (saving_)
            return;
        std::string directory;
        // Edit2 changes only when a folder is chosen, but the name is re-derived from the source
        // box either way.
        if (SelectDirectory(hwnd_, "Select source directory :", {}, directory))
            showBytes(Edit2, directory);
        CheckBox1Click();
    }

    // The set's name from the source box.
    void CheckBox1Click() { showBytes(Edit1, present::SetNameFromSource(bytesOf(Edit2), platform::kPathSeparator)); }

    void Button2Click()
    {
        if (saving_)
            return;
        std::string directory;
        if (BrowseForDirectory(hwnd_, "Select destination directory :", {}, directory, false, false, true))
            showBytes(Edit3, directory);
    }

    void Button3Click()
    {
        // MaySave judges the name as shown in Edit1, not its stored bytes.
        if (saving_ || !present::MaySave(windowText(Edit1)))
            return;
        {
            present::EditorFields fields;
            fields.name = bytesOf(Edit1);
            fields.source = bytesOf(Edit2);
            fields.subItem = static_cast<int>(::SendMessageA(ComboBox1, CB_GETCURSEL, 0, 0));
            fields.filter = bytesOf(ComboBox2);
            fields.destination = bytesOf(Edit3);
            // The block ends the ProfileFile's lifetime before the list rebuild starts.
            ProfileFile file(request_.setFile.path());
            // The erasure and the five keys land together or not at all; a
            // failure is reported and the dialog stays open.
            present::SaveEditedSet(file, request_.mode, request_.setId, editedSetId_, fields);
        }
        // If SaveEditedSet throws, the Guard around this call catches it before this line, so
        // saved_ and done_ stay false and the dialog stays open.
        saved_ = true;
        // The list is rebuilt while the dialog is still up; it takes no more
        // commands meanwhile, and closes when the rebuild is over, also when it fails.
        saving_ = true;
        AtExit close([this] {
            saving_ = false;
            done_ = true;
        });
        // With no rebuildList the dialog closes as soon as close runs.
        if (request_.rebuildList)
            request_.rebuildList();
    }

    void Button4Click()
    {
        // During a save, Cancel is ignored, and the save path sets done_ itself.
        if (!saving_)
            done_ = true;
    }

    // A value shown in a text box keeps its bytes: written back unchanged
    // when the user left the shown text alone.
    struct Shown {
        std::string bytes;
        std::string text;
    };
    // The stored text is what the control reports back after the set, and that is what later reads
    // compare against.
    void showBytes(HWND box, const std::string& bytes)
    {
        ::SetWindowTextA(box, bytes.c_str());
        shown_[box] = Shown {bytes, windowText(box)};
    }
    std::string bytesOf(HWND box) const
    {
        const std::string text = windowText(box);
        const auto it = shown_.find(box);
        // If the user edits the box, the new text is returned. If they restore the exact text that
        // was shown, the stored bytes come back.
        return it != shown_.end() && it->second.text == text ? it->second.bytes : text;
    }

    EditorRequest request_;
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    HWND Label1 = nullptr, Edit1 = nullptr, Label2 = nullptr, Edit2 = nullptr, Button1 = nullptr;
    HWND Label5 = nullptr, Edit3 = nullptr, Button2 = nullptr, Label4 = nullptr, ComboBox1 = nullptr;
    HWND Label3 = nullptr, ComboBox2 = nullptr, Button3 = nullptr, Button4 = nullptr;
    // Keyed by control handle. Only boxes filled through showBytes have an entry; any other box
    // returns its current text.
    std::map<HWND, Shown> shown_;
    // Stays kNoSetId until FormActivate sets it.
    std::string editedSetId_ = present::kNoSetId;
    bool saving_ = false; // OK is writing and the main list is being rebuilt
    bool saved_ = false;
    bool done_ = false;
};

} // namespace

bool OpenSetEditor(HWND owner, const EditorRequest& request)
{
    // The editor lives on the stack, and its destructor destroys any window still left and deletes
    // the font.
    TForm2 editor(request);
    return editor.Open(owner);
}

} // namespace arvento::win32
