/*
 * Holds the copy step's platform-independent parts: drawing and recognising the temporary names of
 * unfinished copies, SourceFile's moves and its whole-file buffer, and sorting error codes through
 * the per-platform os::refusalCodes() table. The per-platform open and read code fills the handle
 * and size; readWhole() then drains them into held_ and drops the handle, after which read()
 * serves bytes from memory.
 */
#include "platform/copy_files.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "platform/os_calls.h"

namespace arvento::platform {

namespace {

constexpr std::string_view kLeftoverPrefix = ".~arvento-";
// isCopyLeftoverName() expects exactly the prefix plus this many characters, so changing either
// changes which files count as leftovers.
constexpr std::size_t kRandomPart = 6;
constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string copyTemporaryName()
{
    // Seeded once per thread, so draws on different threads share no generator state.
    thread_local std::mt19937_64 generator {std::random_device {}()};
    // sizeof counts the closing NUL, so with 62 characters the top index is 62 - 2 = 60 + 1 = 61,
    // the last letter or digit.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kNameCharacters - 2);
    std::string name(kLeftoverPrefix);
    for (std::size_t i = 0; i < kRandomPart; ++i)
        name += kNameCharacters[pick(generator)];
    return name;
}

SourceFile::~SourceFile()
{
    close();
}

SourceFile::SourceFile(SourceFile&& other) noexcept
{
    *this = std::move(other);
}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept
{
    if (this != &other) {
        close();
        file_ = std::move(other.file_);
        path_ = std::exchange(other.path_, {});
        size_ = std::exchange(other.size_, 0);
        permissions_ = std::exchange(other.permissions_, {});
        stamp_ = std::exchange(other.stamp_, {});
        error_ = std::exchange(other.error_, {});
        held_ = std::move(other.held_);
        // A moved-from vector's contents are unspecified, so it is emptied explicitly.
        other.held_.clear();
        given_ = std::exchange(other.given_, 0);
        whole_ = std::exchange(other.whole_, false);
    }
    return *this;
}

std::int64_t SourceFile::sizeNow() const
{
    return whole_ ? size_ : sizeOfOpen();
}

OsError SourceFile::readWhole()
{
    if (whole_)
        return {};
    held_.resize(static_cast<std::size_t>(size_ > 0 ? size_ : 0));
    for (std::size_t got = 0; got < held_.size();) {
        const std::int64_t n = readSome(held_.data() + got, held_.size() - got);
        // For example, a size of 10 at opening with 6 bytes left now: the first read gives 6 and
        // the next gives 0, which fails as kEndOfFile.
        if (n <= 0) {
            // A failure, or a file that became shorter than it was at its opening.
            OsError error = n < 0 ? error_ : OsError {kEndOfFile, path_};
            close();
            error_ = error;
            return error;
        }
        got += static_cast<std::size_t>(n);
    }
    // Let go of the file at once: the bytes are all here.
    file_.reset();
    whole_ = true;
    // Starts read() at the first held byte.
    given_ = 0;
    return {};
}

std::int64_t SourceFile::read(void* buffer, std::size_t count)
{
    if (!whole_)
        return readSome(buffer, count);
    // Example: 10 bytes held and 8 given, so a request for 4 copies 2, and the next call returns
    // 0.
    const std::size_t n = std::min(count, held_.size() - given_);
    if (n > 0)
        std::memcpy(buffer, held_.data() + given_, n);
    given_ += n;
    return static_cast<std::int64_t>(n);
}

// path_ and error_ are left alone, so error() still names the last failure after a close.
void SourceFile::close()
{
    file_.reset();
    size_ = 0;
    permissions_ = {};
    stamp_ = {};
    held_.clear();
    given_ = 0;
    whole_ = false;
}

void BackupFolder::close()
{
    folder_.reset();
    path_.clear();
}

BackupTarget backupTarget(const std::string& path)
{
    return lookAtBackup(path).target;
}

bool isCopyLeftoverName(std::string_view name)
{
    if (name.size() != kLeftoverPrefix.size() + kRandomPart || !name.starts_with(kLeftoverPrefix))
        return false;
    for (char c : name.substr(kLeftoverPrefix.size()))
        if (!isNameCharacter(c))
            return false;
    return true;
}

namespace {

const os::RefusalCode* refusalOf(int error)
{
    for (const os::RefusalCode& refusal : os::refusalCodes())
        if (refusal.code == error)
            return &refusal;
    return nullptr;
}

} // namespace

RefusalKind refusalKind(int error)
{
    const os::RefusalCode* refusal = refusalOf(error);
    return refusal ? refusal->kind : RefusalKind::Other;
}

bool isPermissionRefusal(int error)
{
    return refusalKind(error) == RefusalKind::Permission;
}

bool isEntryRefusal(int error, const std::string& directory)
{
    const os::RefusalCode* refusal = refusalOf(error);
    // Codes outside the table are never blamed on the entry, and neither is a link.
    if (!refusal || refusal->kind == RefusalKind::Link)
        return false;
    // An empty directory means the current one.
    return directoryExists(directory.empty() ? std::string(".") : directory);
}

} // namespace arvento::platform
