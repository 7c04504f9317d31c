// Arvento: one running copy per user, the main window, the message loop.
#include "app/application.h"
#include "platform/instance_lock.h"
#include "ui/main/TForm1.h"

int main(int argc, char* argv[])
{
    // Checked before any window exists, so a second copy ends without a trace.
    arvento::platform::InstanceLock lock("Arvento");
    if (lock.state() == arvento::platform::InstanceLock::State::HeldElsewhere)
        return 0;

    arvento::app::Application app(argc, argv);
    arvento::ui::TForm1 form;
    form.show();
    app.exec();
    return 0;
}
