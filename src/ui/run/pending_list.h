#pragma once
// The run window's pending-file list: each entry is a file's full path as
// bytes, in walk order. The shown text is decoded for display only. Entries are
// added at the end and taken from the top, both in constant time, so a list of
// a hundred thousand files stays cheap.
#include <QAbstractListModel>
#include <deque>
#include <string>

namespace arvento::ui {

class PendingList : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // An entry's path as its bytes (a QByteArray), beside the shown text.
    static constexpr int kPathRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    const std::string& entry(int row) const { return entries_[static_cast<std::size_t>(row)]; }

    void append(const std::string& path);
    void removeFirst();
    void clear();

private:
    std::deque<std::string> entries_;
};

} // namespace arvento::ui
