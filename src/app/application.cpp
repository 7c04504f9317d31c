#include "app/application.h"

#include "ui/common/artwork.h"

#include "ui/common/error_guard.h"

namespace arvento::app {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Arvento"));
    setApplicationName(QStringLiteral("Arvento"));
    setApplicationVersion(QStringLiteral("2.3"));
    // The installed desktop entry's name, so that docks and Wayland
    // compositors put the window under the menu entry and its icon.
    setDesktopFileName(QStringLiteral("org.arvento.Arvento"));
    setWindowIcon(ui::IconFrom(QStringLiteral(":/images/app_icon.svg")));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Handlers guard themselves; this is the last net for anything that does not.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ui::ReportEscapedError(error);
    } catch (...) {
        ui::ReportUnknownError();
    }
    return false;
}

} // namespace arvento::app
