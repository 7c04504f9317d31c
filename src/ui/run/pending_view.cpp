/*
 * A list view that places row r at (r minus the top row) times one row height, the first row's
 * size hint, so hit tests, scrolling, selection and painting only look at rows in view. The
 * vertical scroll bar counts rows: its value is the top row, and updateGeometries sets its range
 * to the rows minus those in view. Insertions repaint and update the range at once; removals
 * repaint and queue one range update for after the rows are gone. The row height is cached in
 * pitch_ and cleared by doItemsLayout.
 */
#include "ui/run/pending_view.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace arvento::ui {

int PendingView::rows() const
{
    // Without a model there are no rows, which makes pitch() 0 and turns most methods below into
    // no-ops.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int PendingView::pitch() const
{
    // Measured lazily from row 0 and reused for every row; kept at least 1 so divisions by it are
    // safe.
    if (pitch_ <= 0 && rows() > 0)
        pitch_ = std::max(sizeHintForRow(0), 1);
    // Reports 0 whenever the list is empty, even with a height cached.
    return rows() > 0 ? pitch_ : 0;
}

int PendingView::rowsInView() const
{
    const int height = pitch();
    // E.g. a 100-pixel viewport with 18-pixel rows gives 5: a partly visible last row is not
    // counted.
    return height > 0 ? std::max(viewport()->height() / height, 1) : 1;
}

int PendingView::topRow() const
{
    // Scroll positions are row numbers, not pixels.
    return verticalScrollBar()->value();
}

QRect PendingView::rowsRect(int first, int last) const
{
    const int height = pitch();
    // Rows above the top row get a negative y; e.g. rows 10 to 12 with top row 8 and pitch 20
    // start at y 40 and are 60 high.
    return {0, (first - topRow()) * height, viewport()->width(), (last - first + 1) * height};
}

bool PendingView::isOurs(const QModelIndex& index) const
{
    // Only this model's rows under the root, in the shown column; visualRect, scrollTo and
    // moveCursor ignore any other index.
    return index.isValid() && index.model() == model() && index.parent() == rootIndex()
           && index.column() == modelColumn();
}

QRect PendingView::visualRect(const QModelIndex& index) const
{
    if (!isOurs(index) || pitch() == 0)
        return {};
    return rowsRect(index.row(), index.row());
}

QModelIndex PendingView::indexAt(const QPoint& point) const
{
    const int height = pitch();
    if (height == 0 || point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // E.g. top row 100, pitch 20 and y 45 give row 102.
    const int row = topRow() + point.y() / height;
    if (row >= rows())
        return {};
    return model()->index(row, modelColumn(), rootIndex());
}

void PendingView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!isOurs(index))
        return;
    const int row = index.row();
    const int inView = rowsInView();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case EnsureVisible:
        // Scrolls only when needed: up so the row is at the top, or down so it is the last fully
        // visible row.
        if (row < bar->value())
            bar->setValue(row);
        else if (row >= bar->value() + inView)
            bar->setValue(row - inView + 1);
        break;
    case PositionAtTop:
        bar->setValue(row);
        break;
    case PositionAtBottom:
        bar->setValue(row - inView + 1);
        break;
    case PositionAtCenter:
        // E.g. row 50 with 10 rows in view puts row 45 at the top; values outside the range are
        // clamped by the scroll bar.
        bar->setValue(row - inView / 2);
        break;
    }
}

void PendingView::doItemsLayout()
{
    // Nothing to place: only the row height is looked up again, in case the
    // font or style changed; the base class brings the scroll range up to
    // date and repaints.
    pitch_ = 0;
    QAbstractItemView::doItemsLayout();
}

// Rows that come or go only change the scroll range, and the rows in view
// when they are among them; nothing else is laid out or painted again (a
// full layout would also repaint the whole list on every turn).

void PendingView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The base class keeps its own bookkeeping for the new rows before the range is recomputed.
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    updateGeometries();
    // Rows inserted below the view need no repaint; the comparison also covers the row just past
    // the full rows, which may be partly visible.
    if (start <= topRow() + rowsInView())
        viewport()->update();
}

void PendingView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent != rootIndex())
        return;
    // Removal above or within the view shifts what is shown, so the viewport is repainted.
    if (start <= topRow() + rowsInView())
        viewport()->update();
    // The rows are still there: the range is set once they are gone, once
    // per turn however many go.
    if (!rangeQueued_) {
        rangeQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                rangeQueued_ = false;
                updateGeometries();
            },
            Qt::QueuedConnection);
    }
}

void PendingView::updateGeometries()
{
    const int inView = rowsInView();
    QScrollBar* bar = verticalScrollBar();
    // One step is one row and a page is the rows in view; e.g. 1000 rows with 5 in view give range
    // 0 to 995, so the last row ends at the bottom.
    bar->setSingleStep(1);
    bar->setPageStep(inView);
    bar->setRange(0, std::max(rows() - inView, 0));
    // No horizontal scrolling: each row is as wide as the viewport.
    horizontalScrollBar()->setRange(0, 0);
    // Past QListView's, which would lay every row out.
    QAbstractItemView::updateGeometries(); // NOLINT(bugprone-parent-virtual-call)
}

void PendingView::scrollContentsBy(int, int)
{
    // No pixels are shifted: the whole viewport is repainted from the new top row, whatever the
    // deltas.
    viewport()->update();
}

int PendingView::horizontalOffset() const
{
    return 0;
}

int PendingView::verticalOffset() const
{
    // The top row's offset in pixels, as the base class expects.
    return topRow() * pitch();
}

QModelIndex PendingView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = rows();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current index in this list, any key lands on the first row.
    if (!isOurs(current))
        return model()->index(0, modelColumn(), rootIndex());
    int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= rowsInView();
        break;
    case MovePageDown:
        row += rowsInView();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        // A single column: sideways keys keep the row.
        break;
    }
    // Clamping keeps stepping and paging past either end on the first or last row.
    return model()->index(std::clamp(row, 0, count - 1), modelColumn(), rootIndex());
}

void PendingView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    QItemSelection selection;
    const int height = pitch();
    const QRect area = rect.normalized();
    // A rectangle wholly left of, right of or above the viewport selects nothing, and the empty
    // selection is still passed on with the command.
    if (height > 0 && area.right() >= 0 && area.left() < viewport()->width() && area.bottom() >= 0) {
        // Rows from the rectangle's top edge to its bottom edge, cut at the last row; e.g. top row
        // 20, pitch 10 and y 15 to 34 select rows 21 to 23.
        const int first = topRow() + std::max(area.top(), 0) / height;
        const int last = std::min(topRow() + area.bottom() / height, rows() - 1);
        // A click (a 1-pixel rectangle) picks the one row under it.
        if (first <= last)
            selection.select(model()->index(first, modelColumn(), rootIndex()),
                             model()->index(last, modelColumn(), rootIndex()));
    }
    // Called with an empty selection too, so a clearing command still clears.
    selectionModel()->select(selection, command);
}

QRegion PendingView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect view = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        // Ranges under another parent or not covering the shown column are not drawn by this view.
        if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn())
            continue;
        // Only what lies in view; far-away rows must not make huge rectangles.
        const int first = std::max(range.top(), topRow());
        // The bound includes one partly visible row below the full ones; the rectangle is clipped
        // to the viewport below.
        const int last = std::min(range.bottom(), topRow() + rowsInView());
        if (first <= last)
            region += rowsRect(first, last).intersected(view);
    }
    return region;
}

void PendingView::paintEvent(QPaintEvent* event)
{
    const int height = pitch();
    if (height == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Each row starts again from this base state so one row's flags do not carry into the next.
    const QStyle::State base = option.state;
    const bool enabled = (base & QStyle::State_Enabled) != 0;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    QModelIndex hover;
    if (viewport()->underMouse())
        hover = indexAt(viewport()->mapFromGlobal(QCursor::pos()));

    const QRect area = event->rect();
    // Only rows overlapping the damaged rectangle are painted, however long the list.
    const int first = topRow() + std::max(area.top(), 0) / height;
    const int last = std::min(topRow() + area.bottom() / height, rows() - 1);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = rowsRect(row, row);
        option.state = base;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            QPalette::ColorGroup group = QPalette::Normal;
            // Items the model marks disabled are painted with the disabled palette.
            if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            }
            option.palette.setCurrentColorGroup(group);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        if (alternatingRowColors())
            option.features.setFlag(QStyleOptionViewItem::Alternate, row % 2 == 1);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

} // namespace arvento::ui
