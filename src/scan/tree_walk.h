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
// a hidden directory is never entered. A produced path is the walked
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

struct WalkOptions {
    // Subdirectories whose identity is listed are never entered (the walked
    // directory itself never is skipped).
    std::vector<platform::DirId> skipped;
    // The stop request of the work the walk belongs to.
    std::stop_token stop;
};

// Walks the directory with the filter and sub value.
void WalkTree(const std::string& directory, const std::string& filter, const std::string& sub, const FileVisitor& visit,
              WalkOptions options = {});

// The directories a walk of a set's source must not enter so that a backup kept
// inside the source is not walked (and copied into itself): the destination and
// the folder the source is mirrored into, where they exist.
std::vector<platform::DirId> BackupDirectoriesOf(const std::string& source, const std::string& destination);

// The run window's file list: walks the set's source with its filter and sub
// value, calling onFile with the full path of every covered file in walk order.
// The set's backup is not entered.
void WalkFileList(const BackupSet& set, const std::function<void(const std::string& path)>& onFile,
                  std::stop_token stop = {});

} // namespace arvento
