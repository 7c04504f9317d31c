#!/usr/bin/env bash
# The real program over a destination that stops answering (a FUSE pass-through
# that holds every look-up): while the start-up status walk waits for the
# drive, Alt+F4 ends the program with code 0, and the single-instance lock is
# free again at once, so a new copy starts. Skipped where FUSE cannot be used.
set -euo pipefail
. "$(dirname "$0")/../support/program.sh"
. "$(dirname "$0")/../support/x_session.sh"
exe=$1
stall_fs=$(dirname "$exe")/tests/stall_fs
work=$(mktemp -d)
cleanup() {
  rm -f "$work/control/hold-lookup"
  kill ${app_pid:-} ${second_pid:-} ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
  mountpoint -q "$work/mount" && fusermount3 -u "$work/mount" 2>/dev/null || true
  wait ${fs_pid:-} 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -x "$stall_fs" ] || [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "SKIP: no FUSE here (or stall_fs was not built)"
  exit 77
fi

program_home "$work" "$exe"
mkdir -p "$work/src/Docs" "$work/backing" "$work/mount" "$work/control"
printf 'alpha\n' > "$work/src/Docs/a.txt"
set_file_section 0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F48 Docs "$work/src/Docs" "$work/mount" 01/02/2003 > "$app_ini"

"$stall_fs" "$work/backing" "$work/mount" "$work/control" -f &
fs_pid=$!
for _ in $(seq 100); do mountpoint -q "$work/mount" && break; sleep 0.1; done
mountpoint -q "$work/mount" || { echo "SKIP: stall_fs could not mount here"; exit 77; }

start_x_session "$work"

: > "$work/control/hold-lookup"
start_program "$work/stderr"
main=$(wait_for '^Arvento 2\.3$' 30) || fail "the main window did not appear"
for _ in $(seq 300); do [ -s "$work/control/held" ] && break; sleep 0.1; done
[ -s "$work/control/held" ] || fail "the status walk never reached the held drive"

# The walk is stuck in the drive; the window still closes, and the program
# ends. A thread inside a held request of the drive keeps the process entry
# until the request returns: ended means gone or a zombie.
running() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [ -n "$state" ] && [ "${state#Z}" = "$state" ]; }
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 100); do running "$app_pid" || break; sleep 0.1; done
running "$app_pid" && fail "the program did not end while its walk was stuck"
[ -z "$(window '^Arvento 2\.3$')" ] || fail "the main window is still there"

# Its lock went with it: a new copy starts and shows its window.
"$app" 2>>"$work/stderr" &
second_pid=$!
wait_for '^Arvento 2\.3$' 30 >/dev/null || fail "a new copy did not start after the stuck one ended"
# Once the drive answers, the first one is reaped with code 0.
rm -f "$work/control/hold-lookup"
wait "$app_pid" || fail "the stuck copy did not exit with code 0"
app_pid=
echo "smoke stalled exit: ok"
