#include "ui/common/key_preview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace arvento::ui {

KeyPreview::KeyPreview(QWidget* form, Handler handler)
    : QObject(form)
    , form_(form)
    , handler_(std::move(handler))
{
    // An application-wide filter sees the key before the focused control,
    // including controls made later and the inner editors of compound ones.
    QCoreApplication::instance()->installEventFilter(this);
}

KeyPreview::~KeyPreview()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Only keys typed into this form's own window; a drop-down list or a
    // dialog opened from the form is a window of its own.
    if (widget->window() != form_)
        return false;
    return handler_(static_cast<QKeyEvent*>(event));
}

} // namespace arvento::ui
