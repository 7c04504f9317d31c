#include "support/gui_support.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "sets/set_file.h"

namespace arvento::test {

GuiEnvironment::GuiEnvironment()
{
    makeDirs(dir_ / "config");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    // QSettings keeps the first user path it saw; point it here for every test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_ / "config"));
    overrideSetFilePath(setFile());
}

GuiEnvironment::~GuiEnvironment()
{
    overrideSetFilePath({});
}

QString GuiEnvironment::positionFile() const
{
    return QString::fromStdString(dir_ / "config/Arvento/Arvento.conf");
}

void GuiEnvironment::writeSetFile(const std::string& content) const
{
    writeFile(setFile(), content);
}

std::string GuiEnvironment::readSetFile() const
{
    return readFile(setFile());
}

QPointer<QTimer> OnNextModal(std::function<void(QWidget*)> action, int timeoutMs)
{
    return OnNextModalWhen([](QWidget*) { return true; }, std::move(action), timeoutMs);
}

QPointer<QTimer> OnNextModalWhen(std::function<bool(QWidget*)> ready, std::function<void(QWidget*)> action,
                                 int timeoutMs)
{
    auto* timer = new QTimer(qApp);
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action, remaining] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && ready(modal)) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return timer;
}

} // namespace arvento::test
