#include "run/read_ahead.h"

#include <algorithm>
#include <utility>

namespace arvento {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whole seconds rounded down to even, also before 1970.
std::int64_t evenSecondsOf(std::int64_t nanoseconds)
{
    std::int64_t seconds = nanoseconds / kNanosecondsPerSecond;
    if (nanoseconds % kNanosecondsPerSecond < 0)
        --seconds;
    return seconds - (seconds % 2 + 2) % 2;
}

} // namespace

ReadAhead::ReadAhead(ReadAheadOptions options, BackupMapping mapping)
    : options_(std::move(options))
    , mapping_(std::move(mapping))
{
    helper_ = std::jthread([this](std::stop_token stop) { help(std::move(stop)); });
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(mutex_);
        helper_.request_stop();
        for (const auto& slot : slots_)
            drop(*slot);
        slots_.clear();
    }
    changed_.notify_all();
    // helper_ joins as it goes.
}

void ReadAhead::Expect(const std::deque<std::string>& pending)
{
    const std::size_t count = std::min(options_.entries, pending.size());
    if (count == 0)
        return;
    const std::lock_guard lock(mutex_);
    // Mostly the entries expected before, less the top one (taken, or not
    // copied at all), and one more.
    if (slots_.size() > 1 && slots_.front()->path != pending.front() && slots_[1]->path == pending.front()) {
        drop(*slots_.front());
        slots_.erase(slots_.begin());
    }
    bool inStep = slots_.size() <= count;
    for (std::size_t i = 0; inStep && i < slots_.size(); ++i)
        inStep = slots_[i]->path == pending[i];
    if (inStep) {
        for (std::size_t i = slots_.size(); i < count; ++i)
            slots_.push_back(std::make_shared<Slot>(pending[i]));
        // The helper is woken for half a window at a time, not for each
        // entry: a wake is a system call of the pass's own. (Near the end of
        // the list the window shrinks, and the last ones are read too.)
        const auto wanted = static_cast<std::size_t>(
            std::count_if(slots_.begin(), slots_.end(), [](const auto& slot) { return slot->state == State::Wanted; }));
        if (2 * wanted < count)
            return;
    } else {
        // Another entry came to the top (the user selected another one, or
        // the top one was not taken off): what still comes is kept.
        std::vector<std::shared_ptr<Slot>> kept;
        kept.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto same = std::find_if(slots_.begin(), slots_.end(),
                                           [&](const auto& slot) { return slot && slot->path == pending[i]; });
            if (same != slots_.end()) {
                kept.push_back(std::move(*same));
            } else {
                kept.push_back(std::make_shared<Slot>(pending[i]));
            }
        }
        for (const auto& slot : slots_)
            if (slot)
                drop(*slot);
        slots_ = std::move(kept);
    }
    changed_.notify_all();
}

bool ReadAhead::Take(const std::string& source, const platform::FileStamp& looked, platform::SourceFile& into)
{
    bool taken = false;
    bool roomMade = false;
    {
        std::unique_lock lock(mutex_);
        const auto it
            = std::find_if(slots_.begin(), slots_.end(), [&](const auto& slot) { return slot->path == source; });
        if (it != slots_.end()) {
            const std::shared_ptr<Slot> slot = *it;
            // Only this thread changes slots_: the slot stays where it is.
            changed_.wait(lock, [&] { return slot->state != State::Reading; });
            if (slot->state == State::Ready && slot->file.stamp().sameState(looked)) {
                into = std::move(slot->file);
                taken = true;
            }
            const bool full = held_ >= options_.bytes;
            drop(*slot);
            slots_.erase(std::find(slots_.begin(), slots_.end(), slot));
            roomMade = full && held_ < options_.bytes;
        }
    }
    // The helper may be waiting for room.
    if (roomMade)
        changed_.notify_all();
    if (options_.taken)
        options_.taken(source, taken);
    return taken;
}

void ReadAhead::drop(Slot& slot)
{
    slot.dropped = true;
    held_ -= slot.bytes;
    slot.bytes = 0;
    // One being read is the helper's until it is done; it lets go of it then.
    if (slot.state != State::Reading)
        slot.file.close();
}

void ReadAhead::help(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Slot> next;
        changed_.wait(lock, [&] {
            if (stop.stop_requested())
                return true;
            if (held_ >= options_.bytes)
                return false;
            const auto wanted = std::find_if(slots_.begin(), slots_.end(),
                                             [](const auto& slot) { return slot->state == State::Wanted; });
            if (wanted == slots_.end())
                return false;
            next = *wanted;
            return true;
        });
        if (stop.stop_requested())
            return;
        next->state = State::Reading;
        lock.unlock();
        bool read = false;
        try {
            read = readInto(*next);
        } catch (...) {
            // No memory for it: read at its turn.
        }
        if (!read)
            next->file.close();
        if (options_.afterRead)
            options_.afterRead(next->path, read);
        lock.lock();
        if (next->dropped || !read) {
            next->file.close();
            next->state = State::Unusable;
        } else {
            next->state = State::Ready;
            next->bytes = static_cast<std::size_t>(next->file.size());
            held_ += next->bytes;
        }
        // The pass may be waiting for this one.
        changed_.notify_all();
    }
}

bool ReadAhead::readInto(Slot& slot) const
{
    const std::int64_t began = nowNanoseconds();
    platform::SourceFile& file = slot.file;
    if (const platform::OsError error = file.open(slot.path))
        return false;
    const platform::FileStamp& stamp = file.stamp();
    if (!stamp.known || file.size() > options_.largestFile)
        return false;
    // Changed so recently that a change in the same tick of the drive's clock
    // could still follow unseen.
    if (options_.settledFor.count() > 0 && stamp.changed > began - options_.settledFor.count())
        return false;
    // The copy step's decision guessed from the paths: a source it would not
    // copy (its backup copy current, or newer) is not read. Ages are even
    // seconds at one offset from UTC, a whole number of minutes: they
    // compare as the even seconds of the times do.
    const platform::FileStamp backup = platform::fileStamp(mapping_.backupPath(slot.path));
    const bool regular = backup.known && backup.regularFile;
    const std::int64_t age = evenSecondsOf(stamp.modified);
    const std::int64_t backupAge = evenSecondsOf(backup.modified);
    if (regular && !(age > backupAge || (age == backupAge && file.size() != backup.size)))
        return false;
    return file.readWhole().code == 0;
}

} // namespace arvento
