// Arvento: the command line when asked for; otherwise one running copy per
// user, the main window, the message loop.
#include <cstdlib>
#include <optional>

#include "app/application.h"
#include "app/command_line.h"
#include "platform/instance_lock.h"
#include "ui/main/TForm1.h"

int main(int argc, char* argv[])
{
    // A run from a terminal or a scheduler works beside an open window: the
    // set locks keep the two apart, not the single-instance guard.
    if (arvento::app::WantsCommandLine(argc, argv))
        return arvento::app::RunCommandLine(argc, argv);

    // Checked before any window exists, so a second copy ends without a trace.
    std::optional<arvento::platform::InstanceLock> lock(std::in_place, "Arvento");
    if (lock->state() == arvento::platform::InstanceLock::State::HeldElsewhere)
        return 0;

    arvento::app::Application app(argc, argv);
    arvento::ui::TForm1 form;
    form.show();
    app.exec();
    if (form.WorkLeftBehind()) {
        // A walk or copy is stuck on a drive that may never answer: the
        // window is closed and its position saved, so the program ends now
        // instead of waiting, and a new copy may start at once.
        lock.reset();
        std::_Exit(0);
    }
    return 0;
}
