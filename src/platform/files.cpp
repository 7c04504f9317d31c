#include "platform/files.h"

#include <limits>
#include <vector>

#include "platform/copy_files.h"
#include "platform/os_calls.h"

namespace arvento::platform {

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    if (b > 0 && a > kMax - b)
        return kMax;
    if (b < 0 && a < kMin - b)
        return kMin;
    return a + b;
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b)
{
    if (b < 0 && a > kMax + b)
        return kMax;
    if (b > 0 && a < kMin + b)
        return kMin;
    return a - b;
}
} // namespace

FileAge fileAge(const std::string& path)
{
    return fileInfo(path).age;
}

std::int64_t fileSize(const std::string& path)
{
    return fileInfo(path).size;
}

OsError makeDirectories(const std::string& path)
{
    if (path.empty())
        return {os::pathNotFoundError(), path};
    if (directoryExists(path))
        return {};
    // The prefixes that end before a separator, then the whole path.
    const std::size_t drive = os::drivePartLength(path);
    std::vector<std::size_t> ends;
    for (std::size_t i = drive + 1; i < path.size(); ++i)
        if (os::isSeparator(path[i]) && !os::isSeparator(path[i - 1]))
            ends.push_back(i);
    ends.push_back(path.size());
    // From the nearest folder above that exists (mostly the parent: a drive
    // reached through FUSE answers every look of its own), each one below it
    // is made; the first that cannot be made is the answer.
    std::size_t first = ends.size() - 1;
    while (first > 0 && !directoryExists(path.substr(0, ends[first - 1])))
        --first;
    for (std::size_t k = first; k < ends.size(); ++k) {
        std::string prefix = path.substr(0, ends[k]);
        const int error = os::makeDirectory(prefix);
        if (error == 0 || directoryExists(prefix))
            continue;
        return {error, std::move(prefix)};
    }
    if (directoryExists(path))
        return {};
    return {os::pathNotFoundError(), path};
}

bool createDirectories(const std::string& path)
{
    return makeDirectories(path).code == 0;
}

FileAge ageFromUtc(std::int64_t utcSeconds, std::int64_t utcOffset)
{
    std::int64_t local = saturatingAdd(utcSeconds, utcOffset);
    local -= local & 1; // floor to even, also below zero
    if (local == kNoFile)
        local += 2; // keep every real age above "no file"
    return local;
}

std::int64_t utcFromAge(FileAge age, std::int64_t utcOffset)
{
    return saturatingSub(age, utcOffset);
}

} // namespace arvento::platform
