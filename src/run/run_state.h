#pragma once
// The state of the backup runs: owned by the main window, handed to each run
// window and through it to the copy step. The overwrite prompt's "to all"
// answers are not kept here: they belong to one run window (see CopyStep).
namespace arvento {

struct RunState {
    // In bytes. bytesToCopy: what is left to deal with (it can go below zero
    // when files grew after they were listed); totalBytes: the total listed;
    // bytesDone: what has been dealt with in the current run window.
    double bytesToCopy = 0;
    double totalBytes = 0;
    double bytesDone = 0;

    // Set by Stop/Pause, cleared by Start and Close: read after each file of
    // a pass and when each invocation of a walk begins.
    bool stopRequested = false;
};

} // namespace arvento
