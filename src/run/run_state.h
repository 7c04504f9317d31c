#pragma once
// The byte totals of one run window's passes: kept by its run session on the
// worker thread and handed to the copy step. The overwrite prompt's "to all"
// answers are not kept here: they belong to one run window (see CopyStep).
namespace arvento {

struct RunState {
    // In bytes. bytesToCopy: what is left to deal with (it can go below zero
    // when files grew after they were listed); totalBytes: the total listed;
    // bytesDone: what has been dealt with in the current run window.
    double bytesToCopy = 0;
    double totalBytes = 0;
    double bytesDone = 0;
};

} // namespace arvento
