#pragma once
// Process-wide values of the backup run, shared by the run window, the copy
// step and the main window's commands.
namespace arvento {

// Cleared by the opener of a run window, set by Start: tells the opener, once
// the window has closed, that a run was started.
extern unsigned char RunStarted;

// In bytes. BytesToCopy: what is left to deal with (it can go below zero when
// files grew after they were listed); TotalBytes: the total listed;
// BytesDone: what has been dealt with in the current run window.
extern double BytesToCopy;
extern double TotalBytes;
extern double BytesDone;

// The overwrite prompt's "to all" answers. Set at most once and never cleared:
// they govern every later run window of the program's life.
extern bool YesToAll;
extern bool NoToAll;

} // namespace arvento
