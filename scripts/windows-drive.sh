#!/usr/bin/env bash
# The Windows front end driven by the keyboard under Wine, on a private X
# display (Xvfb + openbox): the run window opened on a set by its test host,
# listed, run (a newer backup copy answered with Yes to All) and closed. Every
# wait is on the windows' state, read from inside the prefix by the probe of
# the test tree, or on a window's title. Screenshots of each step are left in
# <build>/shots. Called by scripts/windows-leg.sh once the Windows build and
# its core tests are done; the same environment (ARVENTO_WIN_BUILD).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${ARVENTO_WIN_BUILD:-$root/build-win}
build=$work/build
. "$root/scripts/x_session.sh"

export WINEPREFIX=$work/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive=$work/drive
shots=$work/shots
rm -rf "$drive" "$shots"
mkdir -p "$drive" "$shots"

host_pid=
finish() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  kill ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  shot failure
  exit 1
}
shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }
# Wine keeps its output streams open in the processes it starts (the desktop,
# the services): nothing of Wine's may hold a pipe of ours.
quiet_wine() { wine "$@" >>"$drive/wine.log" 2>&1 </dev/null; }
probe() { wine "$build/tests/probe.exe" "$@" >"$drive/probe.out" 2>&1 </dev/null; }
expect() { # what, then the probe's words
  local what=$1
  shift
  probe "$@" || fail "$what ($(cat "$drive/probe.out"))"
}
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

# The Wine prefix of the core tests, with no crash dialog and no debugger
# started on a crash (an empty AeDebug command cannot start): a crash ends the
# program and fails the drive instead of waiting for a click nobody makes.
wineserver -k >/dev/null 2>&1 || true
start_x_session "$drive"
quiet_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
quiet_wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
# Windows has Segoe UI, which the windows ask for; Wine has its Tahoma.
quiet_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d Tahoma /f
wineserver -p >/dev/null 2>&1 </dev/null || true # stays up between the programs

# The message boxes, shown for real (the headless core tests skip them).
echo "The message boxes under Wine ..."
wine "$build/tests/core_tests.exe" --gtest_filter='MessageBoxes.*' >"$drive/boxes.log" 2>&1 </dev/null \
  || { cat "$drive/boxes.log"; fail "the message boxes' tests failed"; }
grep -q SKIPPED "$drive/boxes.log" && { cat "$drive/boxes.log"; fail "the message boxes' tests were skipped"; }

# A set of three files; the backup copies of two are newer than their
# sources, so the pass asks, and Yes to All answers both.
id=0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47
src=$drive/home/Docs
dst=$drive/backup
mkdir -p "$src" "$dst/Docs"
for f in a b c; do printf 'source %s\n' "$f" >"$src/$f.txt"; done
touch -d '2020-01-01 12:00' "$src"/*.txt
for f in b c; do printf 'newer backup %s\n' "$f" >"$dst/Docs/$f.txt"; done
touch -d '2024-01-01 12:00' "$dst/Docs"/*.txt
printf '[%s]\r\nsetname=Docs\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' \
  "$id" "$(windows_path "$src")" "$(windows_path "$dst")" >"$drive/arvento.ini"

echo "The run window under Wine ..."
wine "$build/tests/run_window_host.exe" "$(windows_path "$drive/arvento.ini")" "$id" \
  "$(windows_path "$drive/outcome.txt")" >"$drive/host.log" 2>&1 </dev/null &
host_pid=$!

expect "the run window did not open" window Docs
expect "the listing did not enable Start" enabled Docs Button4 1
expect "the list does not hold the three files" count Docs ListBox1 3
expect "Files to copy does not say 3" text Docs Label12 3
expect "Stop/Pause is enabled before Start" enabled Docs Button1 0
expect "Close is not enabled after the listing" enabled Docs Button3 1
run=$(wait_for '^Docs$' 10) || fail "xdotool does not see the run window"
xdotool windowactivate --sync "$run" 2>/dev/null || true
shot 1-run-window-listed

# Start (Alt+S); the first newer copy asks; Yes to All (Alt+A) answers both.
xdotool key --delay 80 alt+s
expect "the overwrite question did not come" window Warning
shot 2-overwrite-question
question=$(wait_for '^Warning$' 10) || fail "xdotool does not see the question"
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key --delay 80 alt+a
expect "the pass did not end with all three dealt with" text Docs ReportLabel "3 files backed up"
expect "Files to copy does not say 0" text Docs Label12 0
expect "the list is not empty" count Docs ListBox1 0
expect "Start is enabled after the list was emptied" enabled Docs Button4 0
expect "Close is not enabled at the end" enabled Docs Button3 1
expect "a question is still open" gone Warning
for f in a b c; do
  [ "$(cat "$dst/Docs/$f.txt")" = "source $f" ] || fail "$f.txt was not backed up: $(cat "$dst/Docs/$f.txt")"
done
grep -q '^date=' "$drive/arvento.ini" || fail "no date stamped in the set file"
shot 3-run-finished

# Close (Alt+C): the window goes, and the host hears that Start was pressed.
xdotool windowactivate --sync "$run" 2>/dev/null || true
xdotool key --delay 80 alt+c
expect "Close did not close the run window" gone Docs
wait "$host_pid" || fail "the host ended with a failure: $(cat "$drive/host.log")"
host_pid=
grep -q '^started=1 leftOut=0' "$drive/outcome.txt" || fail "the outcome is $(cat "$drive/outcome.txt")"
echo "The run window under Wine: listed, ran with Yes to All, closed; screenshots in $shots"
