#include "platform/files.h"

#include <limits>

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

bool createDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (directoryExists(path))
        return true;
    // Create each prefix that ends before a separator, then the whole path.
    // Failures on the way (a directory that exists, the drive or server part
    // of a Windows path) are not final: a later step or the check at the end
    // decides.
    std::string prefix;
    prefix.reserve(path.size());
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (os::isSeparator(path[i]) && !os::isSeparator(path[i - 1])) {
            prefix.assign(path, 0, i);
            if (!os::makeDirectory(prefix))
                return false;
        }
    }
    os::makeDirectory(path);
    return directoryExists(path);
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
