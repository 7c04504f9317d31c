#pragma once
// The run window's pending-file list: each entry is a file's full path as
// bytes, in walk order. The shown text is decoded for display only.
//
// Sized for a million entries: the paths are kept packed, the text of a
// directory once for the run of its files that the walk delivers together and
// each name in one shared buffer, so an entry costs its name's bytes and a few
// words, not a string of its own. Entries are added at the end and taken from
// the top in constant time.
//
// Views see new entries once per turn of the event loop: what is appended
// between two turns reaches them as one insertion, so a view's work per
// insertion is paid per turn and not per file. count() includes entries not
// yet shown; publish() shows them at once.
#include <QAbstractListModel>
#include <cstdint>
#include <string>
#include <vector>

namespace arvento::ui {

class PendingList : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The rows shown, each entry's path.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Every entry held, shown or not yet.
    int count() const { return static_cast<int>(entries_.size() - first_); }
    bool empty() const { return count() == 0; }
    std::string entry(int row) const;

    // Adds an entry at the end; views see it at the next turn of the event
    // loop, or at publish().
    void append(const std::string& path);
    // Shows every entry appended so far.
    void publish();
    // Takes the top entry off (shown first, if it was not yet).
    void removeFirst();
    void clear();

private:
    struct Entry {
        std::uint64_t name;      // offset in names_
        std::uint32_t directory; // index in directories_
        std::uint32_t length;    // of the name
    };

    std::vector<std::string> directories_; // each with its separator
    std::string names_;
    std::vector<Entry> entries_;
    std::size_t first_ = 0; // entries before it have been taken off
    int shown_ = 0;         // rows the views know of, from first_ on
    bool publishQueued_ = false;
};

} // namespace arvento::ui
