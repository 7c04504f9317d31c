#pragma once
// Runs an action on its owner's thread soon after it is poked, from any
// thread, and at most once per gap: a worker may poke for every file, the
// window draws what is new at the pace a person can see.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace arvento::ui {

class Throttle : public QObject {
public:
    Throttle(QObject* owner, std::function<void()> action,
             std::chrono::milliseconds gap = std::chrono::milliseconds(15));

    // Safe from any thread while the throttle exists.
    void poke();

private:
    void poked();
    void run();

    std::function<void()> action_;
    std::chrono::milliseconds gap_;
    QTimer timer_;
    QElapsedTimer last_;
};

} // namespace arvento::ui
