#pragma once
// Pieces of the run window's pass that need no window.
#include <deque>
#include <functional>
#include <stop_token>
#include <string>

#include "scan/backup_paths.h"

namespace arvento {

// The free-space check of Start: false when the space available on the
// destination's file system, less the bytes the pass will write, is below
// zero. A failed query counts as no space; a file system that reports no size
// has room as far as anyone can tell (a full one still stops the pass when a
// write fails). bytesToWrite is only asked for when everything listed would
// not fit: it looks at every backup copy.
bool EnoughFreeSpace(const std::string& destination, double bytesListed,
                     const std::function<double()>& bytesToWrite = {});

// The bytes a pass over these files will write: the sizes of those whose
// backup copy is missing, older, newer (it may be overwritten) or of another
// size. A replaced copy is written beside the old one before the rename, so
// the room it frees counts for nothing. Ends early, with what it has, when
// stopped.
double BytesToWrite(const std::deque<std::string>& sources, const BackupMapping& mapping,
                    const std::stop_token& stop = {});

// Flushes the destination's file system, so a finished pass is on the disk
// before it is shown as finished. Throws Error "Unable to write to
// <destination>: <reason>".
void FlushDestination(const std::string& destination);

} // namespace arvento
