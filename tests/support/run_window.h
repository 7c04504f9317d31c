#pragma once
// Waiting for a run window's work. The listing and the pass run on the
// window's worker thread: FormActivate and Start return at once, and the
// window says when what they began has ended and is shown. Tests wait for
// that, never for a length of time; the limits below only keep a broken
// window from hanging the test program.
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <string>
#include <vector>

#include "support/window_controls.h"
#include "ui/run/TForm4.h"

namespace arvento::test {

// The set a run-window test runs, where it has one.
inline const std::string kRunSetId = "D0000000-0000-0000-0000-000000000001";

// Milliseconds after which a listing or a pass that has not ended counts as stuck.
inline constexpr int kRunWindowWait = 60000;

// Waits until the window's listing is complete and shown; false when it never was.
inline bool waitForListing(const ui::TForm4& form)
{
    return QTest::qWaitFor([&] { return listed(&form); }, kRunWindowWait);
}

// Presses Start and waits until the pass has ended and its end is shown, or
// Start was refused (no room, no date stamp) and that is shown; false when
// neither came.
inline bool startAndWaitForPass(ui::TForm4& form)
{
    QSignalSpy ended(&form, &ui::TForm4::passEnded);
    controls(form).Button4->click();
    return !ended.isEmpty() || ended.wait(kRunWindowWait);
}

// Which of Start, Stop/Pause and Close are enabled: "SPC", a letter for
// each, "-" for one disabled.
inline QString runButtons(const ui::TForm4& form)
{
    return QString::fromLatin1("%1%2%3")
        .arg(controls(form).Button4->isEnabled() ? 'S' : '-')
        .arg(controls(form).Button1->isEnabled() ? 'P' : '-')
        .arg(controls(form).Button3->isEnabled() ? 'C' : '-');
}

// The overall bar as the window shows each file of its passes dealt with,
// from now on. The window shows the pass's values in the order the pass
// made them, so each is the bar just after that file (and the last one is
// before the end of the pass fills the bar).
class OverallPerFile {
public:
    explicit OverallPerFile(ui::TForm4& form)
    {
        onEachFile(form, [this, &form] { values.push_back(controls(form).ProgressBar2->value()); });
    }
    std::vector<int> values;
    // The bar as the last file was shown dealt with; -1 when none was.
    int last() const { return values.empty() ? -1 : values.back(); }
};

} // namespace arvento::test
