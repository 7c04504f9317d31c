#pragma once
// Lets a form see every key pressed in it before the focused control does,
// so that keys such as Escape and Enter act the same whichever control has
// the focus.
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace arvento::ui {

class KeyPreview : public QObject {
public:
    // The handler returns true when it dealt with the key; the control then
    // never sees it. A key the handler leaves alone may reach it again while
    // the key travels up to the form, so handlers act only on keys they take.
    using Handler = std::function<bool(QKeyEvent*)>;

    // Watches key presses for form and every widget inside it while form lives.
    KeyPreview(QWidget* form, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    Handler handler_;
};

} // namespace arvento::ui
