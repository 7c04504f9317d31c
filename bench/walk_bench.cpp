// Times the status walk and the file-list walk over a generated tree of
// 100,000 files whose backup copies are all current (so the status walk
// visits every file). Usage: walk_bench [work directory]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "scan/tree_walk.h"
#include "status/set_status.h"

namespace {

// 100 directories of 1000 files each make the tree's 100,000 files.
constexpr int kDirectories = 100;
constexpr int kFilesPerDirectory = 1000;

// Creates or empties the file, then sets both its access and modification time to utc seconds; a
// failed open ends the program.
void touch(const std::string& path, std::int64_t utc)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
    timespec times[2] = {{utc, 0}, {utc, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Gives source and copies the same relative names and the same time stamp, so every copy matches
// its source.
void build(const std::string& source, const std::string& copies)
{
    for (int d = 0; d < kDirectories; ++d) {
        const std::string sub = "/dir" + std::to_string(d);
        arvento::platform::createDirectories(source + sub);
        arvento::platform::createDirectories(copies + sub);
        for (int f = 0; f < kFilesPerDirectory; ++f) {
            const std::string name = sub + "/file" + std::to_string(f) + ".dat";
            touch(source + name, 1600000000);
            touch(copies + name, 1600000000);
        }
    }
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::string work = argc > 1 ? argv[1] : "/tmp/arvento-walk-bench";
    const std::string source = work + "/src/data";
    const std::string destination = work + "/dst";
    // The tree is built only when the source is missing, so later runs reuse it.
    if (!arvento::platform::directoryExists(source)) {
        std::printf("building %d files in %s ...\n", kDirectories * kFilesPerDirectory, work.c_str());
        // The copies sit under the destination in a folder named as the source's last folder,
        // "data".
        build(source, destination + "/data");
    }

    arvento::BackupSet set;
    set.source = source;
    set.destination = destination;
    set.filter = "*.*";
    set.sub = "yes";
    set.date = "run";
    // Three rounds, each timing both walks; later rounds meet a tree already read once.
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        const arvento::SetStatus status = arvento::EvaluateSetStatus(set);
        std::printf("status walk: %.3f s (status %d)\n", seconds(start), static_cast<int>(status));

        start = std::chrono::steady_clock::now();
        long count = 0;
        // Only the paths the walk passes to the callback are counted.
        arvento::WalkFileList(set, [&count](const std::string&) { ++count; });
        std::printf("file-list walk: %.3f s (%ld files)\n", seconds(start), count);
    }
    return 0;
}
