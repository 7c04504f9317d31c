/*
 * Keeps the pending paths packed and tells Qt views about them in batches. append splits each path
 * at its last separator, stores a directory only when it differs from the previous one, and queues
 * one publish per event-loop turn. publish announces every row held but not yet shown. removeFirst
 * moves first_ forward instead of erasing, and frees all storage when the last entry goes.
 */
#include "run/window/pending_list.h"

#include <QFile>

#include "platform/files.h"

namespace arvento::ui {

int PendingList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

QVariant PendingList::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_)
        return {};
    return QFile::decodeName(QByteArray::fromStdString(entry(index.row())));
}

std::string PendingList::entry(int row) const
{
    // Rows count from first_, so row 0 is the top entry still held.
    const Entry& e = entries_[first_ + static_cast<std::size_t>(row)];
    std::string path = directories_[e.directory];
    path.append(names_, e.name, e.length);
    return path;
}

void PendingList::append(const std::string& path)
{
    // The directory part ends with the last separator, so that the two
    // parts give back the path's bytes exactly.
    const std::size_t cut = path.rfind(platform::kPathSeparator);
    const std::size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
    const std::string_view directory(path.data(), nameAt);
    // Only the last directory is compared, so a directory the walk returns to later is stored
    // again.
    if (directories_.empty() || directories_.back() != directory)
        directories_.emplace_back(directory);
    entries_.push_back(Entry {names_.size(), static_cast<std::uint32_t>(directories_.size() - 1),
                              static_cast<std::uint32_t>(path.size() - nameAt)});
    names_.append(path, nameAt);

    if (!publishQueued_) {
        publishQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { publish(); }, Qt::QueuedConnection);
    }
}

void PendingList::publish()
{
    publishQueued_ = false;
    // Nothing new since the last publish, so no empty insertion is signalled.
    if (shown_ == count())
        return;
    beginInsertRows(QModelIndex(), shown_, count() - 1);
    shown_ = count();
    endInsertRows();
}

void PendingList::removeFirst()
{
    if (empty())
        return;
    // Pending rows are announced first, so removing row 0 matches what views know.
    if (shown_ == 0)
        publish();
    beginRemoveRows(QModelIndex(), 0, 0);
    ++first_;
    --shown_;
    if (first_ == entries_.size()) {
        // The storage goes with the last entry.
        directories_ = {};
        names_ = {};
        entries_ = {};
        first_ = 0;
    }
    endRemoveRows();
}

void PendingList::clear()
{
    beginResetModel();
    directories_ = {};
    names_ = {};
    entries_ = {};
    first_ = 0;
    shown_ = 0;
    endResetModel();
}

} // namespace arvento::ui
