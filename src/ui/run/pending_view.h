#pragma once
// The run window's list box: a QListView whose rows are all one line high,
// laid out by arithmetic instead of by QListView's own layout.
//
// QListView forgets its whole layout whenever rows come or go and lays every
// row out again at the next turn of the event loop, and its scroll range is
// built from a list of every row's position. The run window adds rows on
// every turn while it lists and takes one off the top for every file of a
// pass, so with a million entries each turn cost as much as the whole list.
// Here a row's place is its number times the row height (the first row's size
// hint), so adding, taking off, scrolling and painting cost the same at any
// length: only the rows in view are ever measured or painted.
//
// It stays a QListView (properties, selection, keys, mouse and double click
// behave as before); the list scrolls by whole rows, as the list box did.
#include <QListView>

namespace arvento::ui {

class PendingView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    int rows() const;
    // Height of every row; 0 while there is no row to measure.
    int pitch() const;
    // Rows that fit in the viewport (at least 1).
    int rowsInView() const;
    int topRow() const;
    // The viewport's rectangle for rows first..last.
    QRect rowsRect(int first, int last) const;
    bool isOurs(const QModelIndex& index) const;

    mutable int pitch_ = 0;
    bool rangeQueued_ = false;
};

} // namespace arvento::ui
