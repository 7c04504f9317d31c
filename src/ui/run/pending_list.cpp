/*
 * Stores each appended path as a directory string shared by consecutive paths plus a name slice
 * inside a fixed-capacity block, and offers the stored paths as list rows. append fills the deques
 * and queues one publish per event-loop turn; publish widens shown_ to count() inside one
 * insertion notice; removeFirst pops the top entry and frees the directories and blocks no
 * remaining entry refers to. Entries hold absolute directory and block numbers, so firstDirectory_
 * and firstBlock_ turn them into deque positions and advance as fronts are popped.
 */
#include "ui/run/pending_list.h"

#include <algorithm>

#include "platform/files.h"
#include "ui/common/path_text.h"

namespace arvento::ui {

int PendingList::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children, and rows appended but not yet published
    // stay hidden from views.
    return parent.isValid() ? 0 : shown_;
}

QVariant PendingList::data(const QModelIndex& index, int role) const
{
    // Rows at or past shown_ exist in entries_ but views were never told of them, so they answer
    // with an empty value.
    if (!index.isValid() || index.row() >= shown_)
        return {};
    if (role == Qt::DisplayRole)
        return ShownPath(entry(index.row()));
    if (role == kPathRole)
        return QByteArray::fromStdString(entry(index.row()));
    return {};
}

namespace {
// Names are stored in blocks of this size (a longer name gets a block of its own).
constexpr std::size_t kBlockBytes = 256 * 1024;
} // namespace

std::string PendingList::entry(int row) const
{
    const Entry& e = entries_[static_cast<std::size_t>(row)];
    // Subtracting the first live number turns the absolute number into a deque position; e.g.
    // directory 7 with firstDirectory_ 5 is directories_[2].
    std::string path = directories_[e.directory - firstDirectory_];
    // The name bytes follow the directory text, which ends with its separator, so the result
    // equals the path given to append.
    path.append(blocks_[e.block - firstBlock_], e.offset, e.length);
    return path;
}

void PendingList::append(const std::string& path)
{
    // The directory part ends with the last separator, so that the two
    // parts give back the path's bytes exactly.
    const std::size_t cut = path.rfind(platform::kPathSeparator);
    // A path without a separator gets an empty directory part and is all name; with the last
    // separator at index 1, nameAt is 2.
    const std::size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
    const std::string_view directory(path.data(), nameAt);
    const std::string_view name = std::string_view(path).substr(nameAt);
    // Only consecutive paths share a directory string: a directory equal to an earlier one but not
    // the last stored gets a new copy.
    if (directories_.empty() || directories_.back() != directory)
        directories_.emplace_back(directory);
    // A new block starts when the name does not fit in the last block's spare capacity, so
    // appending never reallocates a block and never moves names already stored.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < name.size()) {
        blocks_.emplace_back();
        // A name longer than kBlockBytes gets a block reserved to exactly its own size.
        blocks_.back().reserve(std::max(kBlockBytes, name.size()));
    }
    std::string& block = blocks_.back();
    // Numbers are absolute: the deque index plus the count already dropped from the front.
    entries_.push_back(Entry {firstDirectory_ + static_cast<std::uint32_t>(directories_.size() - 1),
                              firstBlock_ + static_cast<std::uint32_t>(blocks_.size() - 1),
                              static_cast<std::uint32_t>(block.size()), static_cast<std::uint32_t>(name.size())});
    block.append(name); // within its capacity: nothing moves

    // At most one publish is queued; every append until it runs is shown by that single call.
    if (!publishQueued_) {
        publishQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { publish(); }, Qt::QueuedConnection);
    }
}

void PendingList::publish()
{
    publishQueued_ = false;
    // A direct call since the queuing, for instance from removeFirst, may already have shown
    // everything.
    if (shown_ == count())
        return;
    // The whole hidden tail, shown_ to count()-1, reaches views as one insertion.
    beginInsertRows(QModelIndex(), shown_, count() - 1);
    shown_ = count();
    endInsertRows();
}

void PendingList::removeFirst()
{
    if (empty())
        return;
    // The top row must be known to views before they can be told of its removal.
    if (shown_ == 0)
        publish();
    beginRemoveRows(QModelIndex(), 0, 0);
    entries_.pop_front();
    --shown_;
    // Directories and blocks are used in the order entries were added: those
    // before the new top entry's are no longer used.
    const std::uint32_t directory = entries_.empty() ? firstDirectory_ + static_cast<std::uint32_t>(directories_.size())
                                                     : entries_.front().directory;
    const std::uint32_t block
        = entries_.empty() ? firstBlock_ + static_cast<std::uint32_t>(blocks_.size()) : entries_.front().block;
    // Pops from the front until its number equals the new top entry's; that entry's own directory
    // and block stay.
    for (; firstDirectory_ < directory; ++firstDirectory_)
        directories_.pop_front();
    for (; firstBlock_ < block; ++firstBlock_)
        blocks_.pop_front();
    endRemoveRows();
}

void PendingList::clear()
{
    beginResetModel();
    entries_.clear();
    // The counters move past the dropped items, so numbering stays absolute across a clear.
    firstDirectory_ += static_cast<std::uint32_t>(directories_.size());
    firstBlock_ += static_cast<std::uint32_t>(blocks_.size());
    directories_.clear();
    blocks_.clear();
    shown_ = 0;
    endResetModel();
}

} // namespace arvento::ui
