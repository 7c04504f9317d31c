#pragma once
// The messages of the checks a set passes before it runs (Run set and Run all
// sets), worded once for every front end. Lines are parted by CR LF, as the
// message boxes show them.
#include <string>

namespace arvento::present {

inline constexpr const char* kSetIsCurrent = "Set is current!";
inline constexpr const char* kNoBackupSets = "No backup sets !";
inline constexpr const char* kAllSetsCurrent = "All sets are current !";
// Run set's and Run all sets' words for a set whose sub key is neither yes nor no.
inline constexpr const char* kChooseSubdirectories
    = "Please select whether to copy subdirectories in Source Directory to Destination/Backup Directory.";
inline constexpr const char* kChooseSubdirectoriesAll = "Please select if you want to search in subdirestories !";
inline constexpr const char* kNotEnoughSpace = "Not enough space on destionation drive !";
// Another run of the same set holds its run lock.
inline constexpr const char* kRunningElsewhere = "This set is running elsewhere.";

// The nine-line messages for a missing source or destination directory.
std::string SourceNotFoundMessage();
std::string DestinationNotFoundMessage();

// "I can't create directory :<directory>\r\nProcess aborted !"
std::string DirectoryFailedMessage(const std::string& directory);

} // namespace arvento::present
