#include "support/gui_support.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include <deque>

namespace arvento::test {

namespace {

struct Answers {
    std::deque<int> queued;
    std::vector<ui::ShownMessage> shown;
};

Answers& answers()
{
    static Answers state;
    return state;
}

int answerBox(const ui::ShownMessage& box)
{
    ui::ShownMessage record = box;
    Answers& a = answers();
    if (!a.queued.empty()) {
        record.result = a.queued.front();
        a.queued.pop_front();
    } else {
        qWarning("arvento: unanswered message box in a test: %s", qPrintable(box.text));
        record.result = ui::EscapeResult(box.buttons);
    }
    a.shown.push_back(record);
    return record.result;
}

} // namespace

void answerMessageBoxesFromTheQueue()
{
    ui::setMessageBoxHook(&answerBox);
}

void setNextAnswer(int modalResult)
{
    answers().queued.push_back(modalResult);
}

const std::vector<ui::ShownMessage>& shownMessages()
{
    return answers().shown;
}

void clearShownMessages()
{
    answers() = Answers {};
}

int pendingAnswers()
{
    return static_cast<int>(answers().queued.size());
}

GuiEnvironment::GuiEnvironment()
{
    makeDirs(dir_ / "config");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    // QSettings keeps the first user path it saw; point it here for every test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_ / "config"));
    // Each test starts with no answers queued and no boxes seen.
    clearShownMessages();
    answerMessageBoxesFromTheQueue();
}

GuiEnvironment::~GuiEnvironment()
{
    ui::setMessageBoxHook({});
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
    // A deadline, not a count of ticks: on a loaded machine the ticks come
    // late, and a poller that outlived its time took the next test's window.
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && ready(modal)) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return timer;
}

} // namespace arvento::test
