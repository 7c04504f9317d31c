#include "ui/run/pending_list.h"

#include "ui/common/path_text.h"

namespace arvento::ui {

int PendingList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PendingList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole)
        return ShownPath(entry(index.row()));
    if (role == kPathRole)
        return QByteArray::fromStdString(entry(index.row()));
    return {};
}

void PendingList::append(const std::string& path)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(path);
    endInsertRows();
}

void PendingList::removeFirst()
{
    if (entries_.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, 0);
    entries_.pop_front();
    endRemoveRows();
}

void PendingList::clear()
{
    beginResetModel();
    entries_.clear();
    endResetModel();
}

} // namespace arvento::ui
