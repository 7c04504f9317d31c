#pragma once
// Shared set-up for window tests: every test program gets its own settings
// store and set file in a temporary directory, never the user's.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>

#include "support/temp_dir.h"

class QWidget;

namespace arvento::test {

class GuiEnvironment {
public:
    GuiEnvironment();
    ~GuiEnvironment();
    const TempDir& dir() const { return dir_; }
    // The set file the program uses during the test.
    std::string setFile() const { return dir_ / "arvento.ini"; }
    // The settings file that keeps the main window's position.
    QString positionFile() const;
    void writeSetFile(const std::string& content) const;
    std::string readSetFile() const;

private:
    TempDir dir_;
};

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
// test can drive a real modal loop; gives up after timeoutMs worth of polls,
// which a busy machine stretches. Deleting the returned timer ends the watch
// at once (a test that expects no window must, or a late one would be taken).
QPointer<QTimer> OnNextModal(std::function<void(QWidget*)> action, int timeoutMs = 5000);
// As OnNextModal, but waits until ready(modal) holds as well. The action then
// runs from the modal's own event loop, not nested inside work the window is
// still doing (which could not finish while the action waits).
QPointer<QTimer> OnNextModalWhen(std::function<bool(QWidget*)> ready, std::function<void(QWidget*)> action,
                                 int timeoutMs = 20000);

} // namespace arvento::test
