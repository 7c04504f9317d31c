/*
 * Places anchored child widgets whenever their parent is resized. Each child's geometry comes from
 * the rectangle it had when anchored and from how far the parent has grown since the Anchors
 * object recorded its size. Resize events reach apply() through the event filter installed on the
 * parent. apply() places each axis by the same rule.
 */
#include "ui/common/anchors.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace arvento::ui {

Anchors::Anchors(QWidget* parent)
    : QObject(parent)
    , parent_(parent)
    , designSize_(parent->size())
{
    parent->installEventFilter(this);
}

void Anchors::anchor(QWidget* child, Qt::Edges edges)
{
    entries_.push_back({child, edges, child->geometry()});
}

namespace {
// One axis: position and length from the design values and the parent's growth.
void place(bool nearEdge, bool farEdge, int designPos, int designLen, int designParent, int parentLen, int& pos,
           int& len)
{
    const int grow = parentLen - designParent;
    if (nearEdge && farEdge) {
        pos = designPos;
        // A widget tied to both sides takes the parent's growth as its own length; shrinking past
        // its design length stops at zero.
        len = std::max(0, designLen + grow);
    } else if (farEdge) {
        pos = designPos + grow;
        len = designLen;
    } else if (nearEdge) {
        pos = designPos;
        len = designLen;
    } else {
        // The centre keeps its fraction: a 100-wide widget at 50 in a 400 parent has centre
        // fraction 0.25, so in an 800 parent pos is 200 - 50 + 0.5, truncated to 150. max(1, ...)
        // avoids dividing by a zero design length.
        const double centre = (designPos + designLen / 2.0) / std::max(1, designParent);
        pos = static_cast<int>(centre * parentLen - designLen / 2.0 + 0.5);
        len = designLen;
    }
}
} // namespace

void Anchors::apply()
{
    const QSize now = parent_->size();
    for (const Entry& e : entries_) {
        int x, w, y, h;
        place(e.edges & Qt::LeftEdge, e.edges & Qt::RightEdge, e.design.x(), e.design.width(), designSize_.width(),
              now.width(), x, w);
        place(e.edges & Qt::TopEdge, e.edges & Qt::BottomEdge, e.design.y(), e.design.height(), designSize_.height(),
              now.height(), y, h);
        e.widget->setGeometry(x, y, w, h);
    }
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Resize)
        apply();
    // The event is passed on unfiltered, so the parent still handles its own resize.
    return QObject::eventFilter(watched, event);
}

} // namespace arvento::ui
