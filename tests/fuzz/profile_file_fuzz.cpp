// Fuzzes the profile-file reader and writer.
//
// The input is a section name, a key, a value and the file's bytes, the first
// three each ended by a 0x1F byte (missing fields are empty). The bytes become
// the file in a temporary directory; it is read, the key is written, the file
// is flushed and read again. Then:
//  - the sections listed are the header lines a plain reading of the file finds,
//    before and after;
//  - every line of the file is as it was, apart from the one key line replaced
//    or inserted in the section written to, or a header and a key line
//    appended when that section did not exist;
//  - the value reads back as written, through the documented reading rules,
//    both from the object that wrote it and from the file;
//  - no temporary file is left beside the file.
// A key holding "=" or beginning with ";" or "[" cannot be stored (its line
// reads as something else); for such keys only the first, second and last
// checks apply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "fuzz_check.h"
#include "platform/error.h"
#include "sets/profile_file.h"

namespace {

std::string g_dir;
std::string g_path;

// ---- A plain reading of the file, independent of the class under test. ----

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameNoCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Lines end at LF; a CR just before it, or as the file's last byte, belongs to
// the line break.
std::vector<std::string> splitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = bytes.size();
        std::size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines.push_back(bytes.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// A header is a line whose first non-blank is "[" and which holds a "]"; its
// name lies between the "[" and the last "]", blanks dropped.
bool headerName(std::string_view line, std::string_view* name)
{
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    const std::size_t close = t.rfind(']');
    if (close == std::string_view::npos)
        return false;
    *name = trim(t.substr(1, close - 1));
    return true;
}

struct Reading {
    std::vector<std::string> lines;
    std::vector<std::string> sections; // names in file order
    std::vector<std::size_t> headerAt; // line index of each section's header
};

Reading readPlain(const std::string& bytes)
{
    Reading r;
    r.lines = splitLines(bytes);
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        std::string_view name;
        if (headerName(r.lines[i], &name)) {
            r.sections.emplace_back(name);
            r.headerAt.push_back(i);
        }
    }
    return r;
}

// ---- What the documented rules say about names and values. ----

// A name as stored: up to its first line break, blanks dropped.
std::string storedName(const std::string& name)
{
    return std::string(trim(std::string_view(name).substr(0, name.find_first_of("\r\n"))));
}

bool keyCanBeStored(const std::string& key)
{
    const std::string k = storedName(key);
    return k.find('=') == std::string::npos && (k.empty() || (k.front() != ';' && k.front() != '['));
}

// A value is written up to its first zero byte or line break; reading drops
// the blanks around it, one pair of enclosing matching quotes, and keeps at
// most 2047 bytes.
std::string valueReadBack(const std::string& value)
{
    std::string_view v(value);
    v = v.substr(0, v.find_first_of(std::string_view("\0\r\n", 3)));
    v = trim(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, 2047));
}

// ---- Files. ----

void writeBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }
    FUZZ_CHECK(::close(fd) == 0);
}

std::string readBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    std::string bytes;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<std::size_t>(n));
    FUZZ_CHECK(n == 0);
    ::close(fd);
    return bytes;
}

std::size_t entryCount(const std::string& dir)
{
    std::size_t count = 0;
    DIR* d = ::opendir(dir.c_str());
    FUZZ_CHECK(d != nullptr);
    while (dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..")
            ++count;
    }
    ::closedir(d);
    return count;
}

void removeDir()
{
    ::unlink(g_path.c_str());
    ::unlink(arvento::ProfileLockPath(g_path).c_str());
    ::rmdir(g_dir.c_str());
}

// ---- The line-level comparison. ----

// The lines after the write are those before it, except for one line replaced
// or inserted among the lines of the section written to (from its header to
// the next header), or a header and a line appended for a new section.
void checkOnlyKeyLineChanged(const Reading& before, const Reading& after, const std::string& section)
{
    const std::vector<std::string>& a = before.lines;
    const std::vector<std::string>& b = after.lines;
    std::size_t target = before.sections.size();
    for (std::size_t i = 0; i < before.sections.size(); ++i) {
        if (sameNoCase(before.sections[i], section)) {
            target = i;
            break;
        }
    }
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;

    if (target == before.sections.size()) {
        // A new section: its header and one key line, appended.
        FUZZ_CHECK(b.size() == a.size() + 2);
        FUZZ_CHECK(prefix == a.size());
        std::string_view name;
        FUZZ_CHECK(headerName(b[a.size()], &name) && name == section);
        return;
    }
    // The section's own lines are [first, end).
    const std::size_t first = before.headerAt[target] + 1;
    const std::size_t end = target + 1 < before.headerAt.size() ? before.headerAt[target + 1] : a.size();
    if (b.size() == a.size()) {
        if (prefix == a.size())
            return; // the same value written again
        FUZZ_CHECK(prefix + suffix + 1 == a.size()); // one line replaced ...
        FUZZ_CHECK(prefix >= first && prefix < end); // ... inside the section
        return;
    }
    // One line inserted, somewhere the unchanged lines around it allow.
    FUZZ_CHECK(b.size() == a.size() + 1);
    FUZZ_CHECK(prefix + suffix >= a.size());
    const std::size_t lowest = a.size() - suffix; // insertion index range [lowest, prefix]
    FUZZ_CHECK(lowest <= end && prefix >= first);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string templ = base + "/arvento-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(templ.data()) != nullptr);
    g_dir = templ;
    g_path = g_dir + "/arvento.ini";
    std::atexit(removeDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string fields[3];
    std::size_t at = 0;
    for (std::string& field : fields) {
        const std::size_t end = std::min(input.find('\x1f', at), input.size());
        field = input.substr(at, end - at);
        at = std::min(end + 1, input.size());
    }
    const std::string& section = fields[0];
    const std::string& key = fields[1];
    const std::string& value = fields[2];
    const std::string bytes = input.substr(at);

    writeBytes(g_path, bytes);
    const Reading before = readPlain(bytes);
    const bool storable = keyCanBeStored(key);
    const std::string expected = valueReadBack(value);
    {
        arvento::ProfileFile file(g_path);
        FUZZ_CHECK(file.ReadSections() == before.sections);
        file.WriteString(section, key, value);
        if (storable)
            FUZZ_CHECK(file.ReadString(section, key, "\x01") == expected);
        try {
            file.flush();
        } catch (const arvento::Error& e) {
            std::fprintf(stderr, "flush failed: %s\n", e.what());
            std::abort();
        }
    }
    // The set file and its lock file; no temporary file is left.
    FUZZ_CHECK(entryCount(g_dir) == 2);

    const Reading after = readPlain(readBytes(g_path));
    arvento::ProfileFile reread(g_path);
    FUZZ_CHECK(reread.ReadSections() == after.sections);
    checkOnlyKeyLineChanged(before, after, storedName(section));
    if (storable) {
        FUZZ_CHECK(reread.ReadString(section, key, "\x01") == expected);
        FUZZ_CHECK(reread.ValueExists(section, key));
        FUZZ_CHECK(reread.SectionExists(section));
        std::vector<std::string> sections = before.sections;
        if (after.sections.size() != sections.size())
            sections.push_back(storedName(section));
        FUZZ_CHECK(after.sections == sections);
    }
    ::unlink(g_path.c_str());
    return 0;
}
