#pragma once
#include <QApplication>

namespace arvento::app {

// The application object: a failure that escapes event delivery is shown in the
// error box and the program goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace arvento::app
