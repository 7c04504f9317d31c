// Fuzzes the backup-path mapping (BackupMapping) with any source and
// destination text and the paths a walk of that source lists.
//
// The first byte picks the path style (even: POSIX, odd: Windows). The rest
// holds zero-separated fields: the source, the destination, then up to 16
// listed paths given relative to the source. A relative path is split at the
// style's separator into names, as a walk produces them: names are never empty
// and never hold the separator (nor, in the Windows style, a ':', which no
// Windows name holds and which ends a directory part there); everything else is
// kept, bytes that are not UTF-8, dots and long names included. The listed path
// is then built as the walk builds it: the directory's text, a separator unless
// that text already ends in one, the name; one level after the other.
//
// For each listed path p with name n, directly in the directory path d:
//  - the backup path begins with the destination's text and a separator;
//  - it is the backup directory followed by n, byte-exact, and the backup
//    directory ends in a separator;
//  - the backup directory is the backup root when d is the source, otherwise
//    the backup path of d followed by a separator (the tree is kept below the
//    folder the source is mirrored into);
//  - writing it into a string that held something else gives the same text.
// And two different listed paths never have the same backup path.
//
// The text of the source is the user's: separators doubled or trailing, a share
// root, a drive root, a relative or empty source are all taken as they are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "scan/backup_paths.h"

using arvento::BackupMapping;
using arvento::PathStyle;

namespace {

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

std::vector<std::string_view> splitFields(std::string_view input)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = input.find('\0');
        fields.push_back(input.substr(0, end));
        if (end == std::string_view::npos)
            return fields;
        input.remove_prefix(end + 1);
    }
}

// The names a walk could produce for a relative path.
std::vector<std::string> namesOf(std::string_view relative, const PathStyle& style)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : relative) {
        if (c == style.separator) {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else if (!(style.windows && c == ':')) {
            name.push_back(c);
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

// The walk's join: the directory's text, a separator unless it already ends in
// one, the name.
std::string joined(const std::string& directory, const std::string& name, char separator)
{
    std::string out = directory;
    if (out.empty() || out.back() != separator)
        out.push_back(separator);
    return out + name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const PathStyle style = (data[0] & 1) ? arvento::kWindowsPathStyle : arvento::kPosixPathStyle;
    const char sep = style.separator;
    const std::vector<std::string_view> fields
        = splitFields(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (fields.size() < 3)
        return 0;
    const std::string source(fields[0]);
    const std::string destination(fields[1]);
    const BackupMapping mapping(source, destination, style);
    FUZZ_CHECK(mapping.source() == source && mapping.destination() == destination);
    const std::string root = mapping.backupRoot();

    std::map<std::string, std::string> listedByBackup; // backup path -> listed path
    std::string reused = "left over from before";
    for (std::size_t f = 2; f < fields.size() && f < 18; ++f) {
        std::string directory = source;
        std::string directoryBackup; // the backup path of directory, when below the source
        for (const std::string& name : namesOf(fields[f], style)) {
            const std::string path = joined(directory, name, sep);
            const std::string backup = mapping.backupPath(path);
            const std::string backupDir = mapping.backupDirectory(path);

            FUZZ_CHECK(startsWith(backup, destination + sep));
            FUZZ_CHECK(!backupDir.empty() && backupDir.back() == sep);
            FUZZ_CHECK(backup == backupDir + name);
            if (directory == source)
                FUZZ_CHECK(backupDir == root);
            else
                FUZZ_CHECK(backupDir == directoryBackup + sep);
            mapping.backupPathInto(path, reused);
            FUZZ_CHECK(reused == backup);

            const auto [at, added] = listedByBackup.emplace(backup, path);
            if (!added && at->second != path) {
                std::fprintf(stderr, "'%s' and '%s' both map to '%s'\n", at->second.c_str(), path.c_str(),
                             backup.c_str());
                FUZZ_CHECK(at->second == path);
            }
            directory = path;
            directoryBackup = backup;
        }
    }
    return 0;
}
