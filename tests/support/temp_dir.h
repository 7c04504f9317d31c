#pragma once
// Real files in a fresh temporary directory, removed again when the test ends.
#include <cstdint>
#include <string>

namespace arvento::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, without a trailing separator.
    const std::string& path() const { return path_; }
    // path() + "/" + relative.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes bytes to a file, creating missing parent directories.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
void makeDirs(const std::string& path);
// Sets a file's modification time to the given UTC seconds (whole seconds).
void setMtime(const std::string& path, std::int64_t utcSeconds);
std::int64_t mtimeOf(const std::string& path);
bool exists(const std::string& path);
// Removes a tree (no symlinks followed).
void removeTree(const std::string& path);

} // namespace arvento::test
