/*
 * Implements the set editor's rules. Most functions only compute: the picker flags, a set name,
 * the fields to show and the id to erase. FieldsForOpening reads one section through ReadSet, and
 * only SaveEditedSet changes the set file: it erases the old section, writes the keys with
 * WriteSetKeys and flushes.
 */
#include "present/editor_rules.h"

#include "platform/error.h"
#include "sets/live_guid.h"

namespace arvento::present {

unsigned BrowseFlags(bool showEdit, bool showFiles, bool allowNewFolder)
{
    // The base is always 0x0041; an edit box and files, with a new-folder button allowed, give
    // 0x4051.
    unsigned flags = kBrowseOnlyFolders | kBrowseNewStyle;
    if (showEdit)
        flags |= kBrowseEditBox;
    if (showFiles)
        flags |= kBrowseFiles;
    if (!allowNewFolder)
        flags |= kBrowseNoNewFolder;
    return flags;
}

std::string SetNameFromSource(const std::string& source, char separator)
{
    // Too short to have a separator before a final character, so "" and "\" come back unchanged.
    if (source.size() < 2)
        return source;
    // The last separator before the final character; a final one is part of the name.
    const std::size_t at = source.find_last_of(separator, source.size() - 2);
    return at == std::string::npos ? source : source.substr(at + 1);
}

EditorFields FieldsForOpening(EditorMode mode, const SetFileLocation& setFile, const std::string& setId,
                              const std::string& caption)
{
    EditorFields fields;
    if (!setId.empty()) {
        const ProfileFile file(setFile.path());
        const BackupSet set = ReadSet(file, setId);
        fields.name = caption;
        fields.storedName = set.name;
        fields.source = set.source;
        fields.subItem = set.sub == "no" ? 1 : 0;
        if (set.filterStored)
            fields.filter = set.filter;
        fields.destination = set.destination;
    }
    // Add mode replaces any filter read from the set with the first preset.
    if (mode == EditorMode::Add)
        fields.filter = kFilterPresets[0];
    return fields;
}

std::string EditedSetIdFor(const std::string& setId, const std::string& shownName)
{
    if (shownName.empty() || setId.empty())
        return kNoSetId;
    return setId;
}

bool MaySave(const std::string& name)
{
    return !name.empty();
}

std::string SaveEditedSet(ProfileFile& file, EditorMode mode, const std::string& setId, const std::string& editedSetId,
                          const EditorFields& fields)
{
    // The section is settled before anything changes, so a failure here
    // leaves the set file as it was.
    BackupSet set;
    if (mode == EditorMode::Add) {
        set.id = NewSetId();
    } else {
        // Edit without a set throws before the file is touched.
        if (setId.empty())
            throw Error("List index out of bounds (-1)");
        set.id = setId;
    }
    // In Edit mode editedSetId can name the very section written next, which is then written
    // afresh from these keys alone.
    if (editedSetId != kNoSetId && file.SectionExists(editedSetId))
        file.EraseSection(editedSetId);
    set.name = fields.name;
    set.source = fields.source;
    // Only index 1 stores "no"; any other index stores "yes".
    set.sub = kSubItems[fields.subItem == 1 ? 1 : 0];
    set.filter = fields.filter;
    set.destination = fields.destination;
    WriteSetKeys(file, set);
    file.flush();
    return set.id;
}

} // namespace arvento::present
