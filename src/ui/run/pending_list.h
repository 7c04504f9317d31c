#pragma once
// The run window's pending-file list: each entry is a file's full path as
// bytes, in walk order. The shown text is decoded for display only.
//
// Sized for a million entries: the paths are kept packed, the text of a
// directory once for the run of its files that the walk delivers together and
// each name in blocks of names, so an entry costs its name's bytes and a few
// words, not a string of its own. Nothing already stored is ever moved (a
// growing buffer would copy all the names at once, a pause that grows with
// the list), entries are added at the end and taken from the top in constant
// time, and storage goes as the entries that used it go.
//
// Views see new entries once per turn of the event loop: what is appended
// between two turns reaches them as one insertion, so a view's work per
// insertion is paid per turn and not per file. count() includes entries not
// yet shown; publish() shows them at once.
#include <QAbstractListModel>
#include <cstdint>
#include <deque>
#include <string>

namespace arvento::ui {

class PendingList : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // An entry's path as its bytes (a QByteArray), beside the shown text.
    static constexpr int kPathRole = Qt::UserRole + 1;

    // The rows shown, each entry's path.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Every entry held, shown or not yet.
    int count() const { return static_cast<int>(entries_.size()); }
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
        std::uint32_t directory; // numbers count from the first ever stored
        std::uint32_t block;
        std::uint32_t offset; // of the name in its block
        std::uint32_t length;
    };

    std::deque<Entry> entries_;
    std::deque<std::string> directories_; // each with its separator
    std::deque<std::string> blocks_; // names, each block filled up to its capacity
    std::uint32_t firstDirectory_ = 0; // the number of directories_.front()
    std::uint32_t firstBlock_ = 0;
    int shown_ = 0; // rows the views know of, from the top
    bool publishQueued_ = false;
};

} // namespace arvento::ui
