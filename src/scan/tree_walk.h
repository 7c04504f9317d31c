#pragma once
// The filtered walk of a source tree, shared by the status check and the run
// window's file list. It delivers the full path of every covered file, in walk
// order:
//
//   pattern by pattern (filter order): the directory's own files that match the
//   pattern, then, when sub is exactly "yes", each subdirectory in full with
//   that pattern alone, depth first.
//
// Hidden entries (name begins with ".") and special files are never visited;
// a hidden directory is never entered. A link to a directory is walked as that
// directory, except one already on the path being walked (compared by device
// and inode: no cycles). A directory that cannot be read or entered, and a
// path too long for the system, are handed to the problem visitor. A produced path is the walked
// directory's text, a separator unless it already ends in one, and the entry's
// name, so the source text is carried unchanged into every path. A pattern
// with a directory part ("sub/*.txt") searches that subdirectory, but its files
// are produced as lying in the walked directory.
//
// The stop request, when given, is read when each invocation (the top directory
// and every subdirectory) begins; once it is made an invocation does nothing.
// The walk runs on a worker thread: nothing in it waits for a window.
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sets/backup_set.h"

namespace arvento {

enum class WalkAction {
    Continue,
    EndInvocation, // end the walk of the directory holding this file; the
                   // directories above it carry on
    EndWalk, // end the whole walk: no further file, pattern or directory
};

// Called with the full path of each covered file. The text is only valid
// during the call.
using FileVisitor = std::function<WalkAction(const std::string& path)>;

enum class WalkProblem {
    Unreadable, // a directory that cannot be read or entered
    PathTooLong, // a directory or file whose path the system cannot take
};
// Called with the path (no trailing separator) and what is wrong with it.
using ProblemVisitor = std::function<WalkAction(const std::string& path, WalkProblem problem)>;

struct WalkOptions {
    // Subdirectories whose identity is listed are never entered (the walked
    // directory itself never is skipped).
    std::vector<platform::DirId> skipped;
    // The stop request of the work the walk belongs to.
    std::stop_token stop;
    // Where problems go; none: they are passed over.
    ProblemVisitor onProblem;
};

// Walks the directory with the filter and sub value.
void WalkTree(const std::string& directory, const std::string& filter, const std::string& sub, const FileVisitor& visit,
              WalkOptions options = {});

// The directories a walk of a set's source must not enter so that a backup kept
// inside the source is not walked (and copied into itself): the folder the
// source is mirrored into, and those of the other sets of its set file, where
// they exist. The rest of a destination inside the source is walked.
std::vector<platform::DirId> BackupDirectoriesOf(const BackupSet& set);
std::vector<platform::DirId> BackupDirectoriesOf(const std::string& source, const std::string& destination);

// The run window's file list: walks the set's source with its filter and sub
// value, calling onFile with the full path of every covered file in walk order,
// and onProblem (when given) with what the walk could not list. The backups
// are not entered.
void WalkFileList(const BackupSet& set, const std::function<void(const std::string& path)>& onFile,
                  std::stop_token stop = {},
                  const std::function<void(const std::string& path, WalkProblem problem)>& onProblem = {});

} // namespace arvento
