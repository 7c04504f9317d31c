#pragma once
// A profile (INI) file with the rules of the Windows profile functions.
//
// The file is read once when the object is made; reads, writes and erasures
// work on the copy in memory; the whole file is written back once, through a
// temporary file that is flushed and renamed over it, by flush() or when the
// object is released. A crash, a kill or a full disk therefore leaves either
// the old file or the new one, never a mix.
//
// Several programs may change the file (the window, a scheduled run): the
// write-back happens under an exclusive lock on "<path>.lock" beside it,
// re-reads the file and makes this object's writes and erasures again on what
// it holds now, so a change made elsewhere since this object read the file is
// kept. Reading takes the same lock shared.
//
// Names of sections and keys are matched without regard to ASCII case. Values
// are byte strings; reading cuts them to 2047 bytes, drops blanks around names
// and values and removes one pair of enclosing matching quotes. Lines that are
// not touched are written back exactly as they were read (CR LF line ends are
// used for every line written).
//
// Writing keeps a name up to its first line break and a value up to its first
// zero byte or line break, so nothing written can add lines to the file. A key
// holding "=" or beginning with ";" or "[" is written as given but does not read
// back: its line reads as another key, a comment or a section header.
#include <memory>
#include <string>
#include <vector>

namespace arvento {

// The lock file beside a profile file: "<path>.lock".
std::string ProfileLockPath(const std::string& path);

class ProfileFile {
public:
    explicit ProfileFile(std::string path);
    // Writes pending changes back if flush() was not called; a failure here is
    // swallowed, so holders that must report it call flush() themselves.
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const std::string& path() const;

    // Section names in file order (duplicates included, as listed by Windows).
    std::vector<std::string> ReadSections() const;
    // The stored value, cut to 2047 bytes, or def when the section or key is missing.
    // A key present with an empty value yields "".
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Replaces the key's value in place, or appends the key to its section, or
    // appends a new section at the end of the file.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Removes the section's header line and every line of it.
    void EraseSection(const std::string& section);
    // True when the section holds at least one key.
    bool SectionExists(const std::string& section) const;
    // True when the key is present in the section, whatever its value.
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Writes the file back now if anything changed. Throws Error
    // "Unable to write to <path>" when it cannot; the file on disk is then
    // left exactly as it was and the pending changes are dropped. A file that
    // is read-only by its mode, or that existed but could not be read when the
    // object was made, is never replaced.
    void flush();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace arvento
