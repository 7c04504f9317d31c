#pragma once
// The program without a window: lists the sets and runs them from a terminal
// or a scheduler (a systemd timer, cron), with the core's run session and
// status walk on a QCoreApplication, so no display is needed. Exit codes:
// 0 every set named is current afterwards; 1 something was left out or
// failed, a directory is missing, or a set was running elsewhere (the other
// sets still run); 2 bad usage, an unknown set, or a name several sets share
// (checked before anything runs).

namespace arvento::app {

inline constexpr int kExitDone = 0;
inline constexpr int kExitLeftOut = 1;
inline constexpr int kExitUsage = 2;

// Whether the arguments ask for the command line: any argument other than
// the toolkit's own window options (-platform, -style, -display, …), which a
// windowed start still honours.
bool WantsCommandLine(int argc, char** argv);

// Parses the arguments and does what they ask; returns the exit code.
int RunCommandLine(int argc, char** argv);

} // namespace arvento::app
