#pragma once
// Shared set-up for window tests: every test program gets its own settings
// store and set file in a temporary directory, never the user's, and message
// boxes are answered from a queue instead of shown.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "sets/set_file.h"
#include "support/temp_dir.h"
#include "ui/common/dialogs.h"

class QWidget;

namespace arvento::test {

class GuiEnvironment {
public:
    GuiEnvironment();
    ~GuiEnvironment();
    const TempDir& dir() const { return dir_; }
    // The set file the program uses during the test.
    std::string setFile() const { return dir_ / "arvento.ini"; }
    SetFileLocation sets() const { return SetFileLocation(setFile()); }
    // The settings file that keeps the main window's position.
    QString positionFile() const;
    void writeSetFile(const std::string& content) const;
    std::string readSetFile() const;

private:
    TempDir dir_;
};

// While a GuiEnvironment lives, each message box takes the next queued answer
// (the result of the button pressed) and is recorded; a box with no answer
// queued is answered as Escape would and warns, so a test cannot hang on it.
void setNextAnswer(int modalResult);
// Makes message boxes work that way without a GuiEnvironment (a child process
// of a test that has its own set-up).
void answerMessageBoxesFromTheQueue();
const std::vector<ui::ShownMessage>& shownMessages();
void clearShownMessages();
// Answers still queued (tests check that every expected box came).
int pendingAnswers();

// Where a control that stands beside its caption may be, drawn at drawnLeft:
// there, or moved right only as far as it takes to clear the caption when the
// face in use is wider than the one the layout was drawn for (a gap of a few
// pixels), never over the caption. Empty when it is so; otherwise what is wrong.
inline QString besideCaption(const QWidget* control, const QWidget* caption, int drawnLeft)
{
    const int left = control->geometry().left();
    const int captionEnd = caption->geometry().right();
    if (left <= captionEnd)
        return QStringLiteral("%1 covers %2").arg(control->objectName(), caption->objectName());
    if (left < drawnLeft)
        return QStringLiteral("%1 stands left of where it was drawn").arg(control->objectName());
    if (left > drawnLeft && left - captionEnd > 8)
        return QStringLiteral("%1 moved further than its caption asks").arg(control->objectName());
    return {};
}

// A control of a window by its object name; fails the test when there is none.
template <class T = QWidget> T* control(const QObject* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Stands in for the desktop's opener (QDesktopServices::setUrlHandler with
// slot "open"): keeps what the program asked it to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Runs action on the next modal window that opens (polled from a timer), so a
// test can drive a real modal loop; gives up after timeoutMs (a deadline, which
// a busy machine does not stretch). Deleting the returned timer ends the watch
// at once (a test that expects no window must, or a late one would be taken).
QPointer<QTimer> OnNextModal(std::function<void(QWidget*)> action, int timeoutMs = 5000);
// As OnNextModal, but waits until ready(modal) holds as well. The action then
// runs from the modal's own event loop, not nested inside work the window is
// still doing (which could not finish while the action waits).
QPointer<QTimer> OnNextModalWhen(std::function<bool(QWidget*)> ready, std::function<void(QWidget*)> action,
                                 int timeoutMs = 20000);

} // namespace arvento::test
