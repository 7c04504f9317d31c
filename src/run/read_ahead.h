#pragma once
// Reading the next small sources of a pass ahead of their turn, on a helper
// thread of its own, while the pass writes and renames the file in hand.
//
// The pass says which entries come next (Expect, the top entry first) and,
// when the copy step is about to open a source, asks for it (Take). Only the
// reading of the source moves: it is opened and read whole into memory as the
// copy step would open and read it, and let go. Everything the copy step
// decides, looks at or writes stays where it was, in the order it was: what a
// pass does and reports is the same with or without the read-ahead.
//
// A source read ahead is only taken for the file it was: the stamp of the
// file taken when it was opened must equal the stamp of the path that the
// copy step's decision looked at (the same file, size, mode, write and change
// times), so it was not replaced, written, truncated or re-dated since. A
// file changed shortly before it was read ahead (within settledFor) is not
// taken either: a change in the same tick of the drive's clock would not show
// in its stamp. What is not taken is read at its turn, as without read-ahead.
//
// Only files the pass is likely to copy are read (the source newer than its
// backup copy, or of another size: a guess from their paths, never a
// decision), and only up to largestFile bytes each, entries at most at a time
// and about bytes in all. Entries that turn out not to come next are dropped.
//
// The helper touches nothing but its own state: the object owns it and waits
// for it when it goes, so whoever destroys the object (the pass's thread,
// also one left behind) outlives the helper. A helper stuck in a read of a
// drive that hangs holds up only the pass that owns it, as that read would.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/copy_files.h"
#include "platform/files.h"
#include "scan/backup_paths.h"

namespace arvento {

struct ReadAheadOptions {
    bool enabled = true;
    // At most this many entries ahead, the top entry included.
    std::size_t entries = 8;
    // About this many bytes held at once (one file more at most).
    std::size_t bytes = std::size_t(4) << 20;
    // Larger files are read at their turn.
    std::int64_t largestFile = std::int64_t(1) << 20;
    // A source whose last change is more recent than this when its reading
    // begins is read at its turn. Zero takes every source whose stamp holds.
    std::chrono::nanoseconds settledFor = std::chrono::seconds(2);

    // Test seams. afterRead: on the helper's thread, for each entry it is
    // done with (read ahead, or found not worth reading), before the pass may
    // take it. taken: on the pass's thread, for each source the copy step
    // asks for, whether it was taken.
    std::function<void(const std::string& source, bool read)> afterRead;
    std::function<void(const std::string& source, bool taken)> taken;
};

class ReadAhead {
public:
    ReadAhead(ReadAheadOptions options, BackupMapping mapping);
    // Drops what is held and waits for the helper (one read at most).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The pending entries, the top one first: the first few are read ahead,
    // in this order; what was read for any other entry is dropped.
    void Expect(const std::deque<std::string>& pending);
    // The source read ahead for this path, into `into`, when it is still the
    // file whose stamp the copy step's decision took (`looked`). Waits while
    // it is being read. False when there is none: the copy step opens the
    // source itself.
    bool Take(const std::string& source, const platform::FileStamp& looked, platform::SourceFile& into);

private:
    enum class State { Wanted, Reading, Ready, Unusable };
    // One expected entry. Its path never changes; its file belongs to the
    // helper while it is Reading, to the pass once it is Ready.
    struct Slot {
        explicit Slot(std::string p)
            : path(std::move(p))
        {}
        const std::string path;
        State state = State::Wanted;
        bool dropped = false;
        std::size_t bytes = 0; // counted in held_
        platform::SourceFile file;
    };

    void help(std::stop_token stop);
    // Opens the slot's source and, when its copy is likely, reads it whole;
    // true when it was.
    bool readInto(Slot& slot) const;
    // Takes the slot out of what is expected (the lock held).
    void drop(Slot& slot);

    const ReadAheadOptions options_;
    const BackupMapping mapping_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // The entries expected, in pending order.
    std::vector<std::shared_ptr<Slot>> slots_;
    // Bytes held by the slots read.
    std::size_t held_ = 0;
    // Last: it goes first, while what it uses is still there.
    std::jthread helper_;
};

} // namespace arvento
