#include "sets/profile_file.h"

#include <string_view>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/profile_text.h"

namespace arvento {

namespace {

// Values are read back through a 2048-byte buffer on Windows: 2047 bytes and a zero.
constexpr std::size_t kMaxValue = 2047;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// A name as it is written and matched: a line break would start a new line
// in the file, so the name ends before one; blanks around it are not kept
// by reading, so they are not written either.
std::string cleanName(const std::string& name)
{
    std::string_view v(name);
    v = v.substr(0, v.find_first_of("\r\n"));
    return std::string(trimBlanks(v));
}

// A value ends at the first zero byte (as the C interface would see it) and
// before any line break, which would otherwise inject lines into the file.
std::string_view cleanValue(const std::string& value)
{
    std::string_view v(value);
    return v.substr(0, v.find_first_of(std::string_view("\0\r\n", 3)));
}

struct Line {
    std::string text;
    bool isKey = false;
    // Blank-trimmed spans of the key name and the value within text.
    std::size_t keyPos = 0, keyLen = 0, valuePos = 0, valueLen = 0;

    std::string_view key() const { return std::string_view(text).substr(keyPos, keyLen); }
    std::string_view rawValue() const { return std::string_view(text).substr(valuePos, valueLen); }
};

struct Section {
    std::string header; // the header line as stored
    std::string name; // the name between the brackets, blanks trimmed
    std::vector<Line> lines;
};

// Kinds of lines as the Windows profile functions read them.
enum class LineKind { Other, Header, Key };

LineKind classify(const std::string& text, std::string_view* name, Line* line)
{
    std::string_view all(text);
    std::string_view v = trimBlanks(all);
    if (v.empty() || v.front() == ';')
        return LineKind::Other;
    if (v.front() == '[') {
        auto close = v.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            if (name)
                *name = trimBlanks(v.substr(1, close - 1));
            return LineKind::Header;
        }
    }
    auto eq = v.find('=');
    if (eq == std::string_view::npos)
        return LineKind::Other;
    if (line) {
        std::string_view key = trimBlanks(v.substr(0, eq));
        std::string_view value = trimBlanks(v.substr(eq + 1));
        line->keyPos = static_cast<std::size_t>(key.data() - all.data());
        line->keyLen = key.size();
        line->valuePos = static_cast<std::size_t>(value.data() - all.data());
        line->valueLen = value.size();
    }
    return LineKind::Key;
}

Line makeLine(std::string text)
{
    Line line;
    line.text = std::move(text);
    line.isKey = classify(line.text, nullptr, &line) == LineKind::Key;
    return line;
}

std::string readValue(const Line& line)
{
    std::string_view v = line.rawValue();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    v = v.substr(0, v.find('\0'));
    if (v.size() > kMaxValue)
        v = v.substr(0, kMaxValue);
    return std::string(v);
}

} // namespace

// A write or an erasure as its holder made it, kept so that it can be made
// again on the file as it is on the disk when the object is flushed.
struct Change {
    bool erase = false;
    std::string section; // cleaned
    std::string key; // cleaned
    std::string value; // cleaned
};

struct ProfileFile::Impl {
    std::string path;
    std::vector<Change> changes; // since the last flush, in order
    std::vector<Line> preamble; // lines before the first section
    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> firstByName; // lower-cased name -> first section
    std::string onDisk; // the file's bytes as last read or written
    bool unreadable = false;
    bool dirty = false;

    void parse(const std::string& bytes);
    std::string serialize() const;
    void reindex();
    Section* find(const std::string& cleanedName);
    static const Line* findKey(const Section& s, const std::string& cleanedKey);
    // Whether the memory copy changed.
    bool apply(const Change& change);
    void load();
    bool writeBack();
};

void ProfileFile::Impl::parse(const std::string& bytes)
{
    preamble.clear();
    sections.clear();
    std::vector<Line>* into = &preamble;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t nl = bytes.find('\n', start);
        std::size_t end = nl == std::string::npos ? bytes.size() : nl;
        std::size_t contentEnd = end;
        if (contentEnd > start && bytes[contentEnd - 1] == '\r')
            --contentEnd;
        std::string text = bytes.substr(start, contentEnd - start);
        std::string_view name;
        Line line;
        switch (classify(text, &name, &line)) {
        case LineKind::Header: {
            Section s;
            s.name = std::string(name);
            s.header = std::move(text);
            sections.push_back(std::move(s));
            into = &sections.back().lines;
            break;
        }
        case LineKind::Key:
            line.text = std::move(text);
            line.isKey = true;
            into->push_back(std::move(line));
            break;
        case LineKind::Other:
            line.text = std::move(text);
            into->push_back(std::move(line));
            break;
        }
        start = end + 1;
    }
    reindex();
}

std::string ProfileFile::Impl::serialize() const
{
    std::size_t size = 0;
    for (const Line& l : preamble)
        size += l.text.size() + 2;
    for (const Section& s : sections) {
        size += s.header.size() + 2;
        for (const Line& l : s.lines)
            size += l.text.size() + 2;
    }
    std::string out;
    out.reserve(size);
    for (const Line& l : preamble)
        out.append(l.text).append("\r\n");
    for (const Section& s : sections) {
        out.append(s.header).append("\r\n");
        for (const Line& l : s.lines)
            out.append(l.text).append("\r\n");
    }
    return out;
}

void ProfileFile::Impl::reindex()
{
    firstByName.clear();
    firstByName.reserve(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
        firstByName.emplace(platform::asciiLowerCopy(sections[i].name), i); // keeps the first of duplicates
}

Section* ProfileFile::Impl::find(const std::string& cleanedName)
{
    auto it = firstByName.find(platform::asciiLowerCopy(cleanedName));
    return it == firstByName.end() ? nullptr : &sections[it->second];
}

const Line* ProfileFile::Impl::findKey(const Section& s, const std::string& cleanedKey)
{
    for (const Line& l : s.lines)
        if (l.isKey && platform::equalsIgnoringAsciiCase(l.key(), cleanedKey))
            return &l;
    return nullptr;
}

bool ProfileFile::Impl::apply(const Change& change)
{
    if (change.erase) {
        auto it = firstByName.find(platform::asciiLowerCopy(change.section));
        if (it == firstByName.end())
            return false;
        sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(it->second));
        reindex();
        return true;
    }
    const std::string& name = change.section;
    const std::string& k = change.key;
    const std::string& v = change.value;
    Section* s = find(name);
    if (!s) {
        Section added;
        added.header = "[" + name + "]";
        added.name = name;
        added.lines.push_back(makeLine(k + "=" + v));
        sections.push_back(std::move(added));
        firstByName.emplace(platform::asciiLowerCopy(name), sections.size() - 1);
        return true;
    }
    if (const Line* found = findKey(*s, k)) {
        // Replaced where it stands, under the key's stored spelling.
        std::string text = std::string(found->key()) + "=" + v;
        if (text == found->text)
            return false;
        std::size_t at = static_cast<std::size_t>(found - s->lines.data());
        s->lines[at] = makeLine(std::move(text));
        return true;
    }
    // After the section's last key, ahead of any blank lines that part it from the next one.
    std::size_t at = 0;
    for (std::size_t i = 0; i < s->lines.size(); ++i)
        if (s->lines[i].isKey)
            at = i + 1;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), makeLine(k + "=" + v));
    return true;
}

void ProfileFile::Impl::load()
{
    // Changes are renamed into place, so a read never sees half a file; the
    // shared lock keeps it in step with writers all the same.
    const platform::FileLock lock(ProfileLockPath(path), platform::FileLock::Mode::Shared,
                                  platform::FileLock::Wait::Block);
    std::string bytes;
    switch (platform::readWholeFile(path, bytes)) {
    case platform::ReadOutcome::Read:
        onDisk = std::move(bytes);
        parse(onDisk);
        return;
    case platform::ReadOutcome::Missing:
        // A missing file (or one that cannot exist) reads as empty and may be created.
        return;
    case platform::ReadOutcome::Unreadable:
        // Sets we cannot see, which a write must never replace.
        unreadable = true;
        return;
    }
}

bool ProfileFile::Impl::writeBack()
{
    if (unreadable)
        return false;
    // Another program (a scheduled run, the window) may have changed the file
    // since it was read: the changes made here are made again on the file as
    // it is now, so both are kept. A lock file that cannot be made (a folder
    // nobody may create files in) leaves the write unlocked, as before.
    const platform::FileLock lock(ProfileLockPath(path), platform::FileLock::Mode::Exclusive,
                                  platform::FileLock::Wait::Block);
    std::string current;
    switch (platform::readWholeFile(path, current)) {
    case platform::ReadOutcome::Read:
        break;
    case platform::ReadOutcome::Missing:
        current.clear();
        break;
    case platform::ReadOutcome::Unreadable:
        return false;
    }
    onDisk = std::move(current);
    parse(onDisk);
    for (const Change& change : changes)
        apply(change);
    std::string bytes = serialize();
    if (bytes == onDisk)
        return true;
    if (!platform::replaceFile(path, bytes))
        return false;
    onDisk = std::move(bytes);
    return true;
}

ProfileFile::ProfileFile(std::string path)
    : d(std::make_unique<Impl>())
{
    d->path = std::move(path);
    d->load();
}

ProfileFile::~ProfileFile()
{
    try {
        flush();
    } catch (...) {
        // Holders that must report a failure flush explicitly first.
    }
}

std::string ProfileLockPath(const std::string& path)
{
    return path + ".lock";
}

const std::string& ProfileFile::path() const
{
    return d->path;
}

std::vector<std::string> ProfileFile::ReadSections() const
{
    std::vector<std::string> names;
    names.reserve(d->sections.size());
    for (const Section& s : d->sections)
        names.push_back(s.name);
    return names;
}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const Section* s = d->find(cleanName(section));
    if (!s)
        return def;
    const Line* l = Impl::findKey(*s, cleanName(key));
    // A path an earlier version wrote in the legacy code page is read in it.
    return l ? platform::profileValueText(readValue(*l)) : def;
}

void ProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Change change {false, cleanName(section), cleanName(key), std::string(cleanValue(value))};
    d->dirty = d->apply(change) || d->dirty;
    d->changes.push_back(std::move(change));
}

void ProfileFile::EraseSection(const std::string& section)
{
    Change change {true, cleanName(section), {}, {}};
    d->dirty = d->apply(change) || d->dirty;
    d->changes.push_back(std::move(change));
}

bool ProfileFile::SectionExists(const std::string& section) const
{
    const Section* s = d->find(cleanName(section));
    if (!s)
        return false;
    for (const Line& l : s->lines)
        if (l.isKey)
            return true;
    return false;
}

bool ProfileFile::ValueExists(const std::string& section, const std::string& key) const
{
    const Section* s = d->find(cleanName(section));
    return s && Impl::findKey(*s, cleanName(key)) != nullptr;
}

void ProfileFile::flush()
{
    if (!d->dirty)
        return;
    const bool written = d->writeBack();
    d->dirty = false;
    d->changes.clear();
    if (written)
        return;
    // The file on disk is unchanged; the changes are dropped so that the
    // object again shows what the file holds and release does not retry.
    d->parse(d->onDisk);
    throw Error("Unable to write to " + d->path);
}

} // namespace arvento
