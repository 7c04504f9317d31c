#!/usr/bin/env bash
# The Windows front end driven by the keyboard under Wine, on a private X
# display (Xvfb + openbox): the message boxes' tests; the run window opened on
# a set by its test host, listed, run (a newer backup copy answered with Yes
# to All) and closed; then arvento.exe itself: its list with the sets' status
# icons, Run set, Run all sets with every set current, Add set through the
# editor with typed paths, Remove set, and Alt+F4. Every wait is on the
# windows' state, read from inside the prefix by the probe of the test tree,
# or on a window's title. Screenshots of each step are left in <build>/shots.
# Called by scripts/windows-leg.sh once the Windows build and its core tests
# are done; the same environment (ARVENTO_WIN_BUILD).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${ARVENTO_WIN_BUILD:-$root/build-win}
build=$work/build
drive=$work/drive
shots=$work/shots
. "$root/tests/support/wine_session.sh"

# The Wine prefix of the core tests.
host_pid=
start_wine_session "$work"

# The message boxes and the editor's folder pickers, shown for real (the
# headless core tests skip them).
echo "The message boxes and the editor under Wine ..."
wine "$build/tests/core_tests.exe" --gtest_filter='MessageBoxes.*:SetEditorWindow.*' >"$drive/boxes.log" 2>&1 </dev/null \
  || { cat "$drive/boxes.log"; fail "the message boxes' or the editor's tests failed"; }
grep -q SKIPPED "$drive/boxes.log" && { cat "$drive/boxes.log"; fail "the message boxes' or the editor's tests were skipped"; }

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
activate Docs
shot 1-run-window-listed

# Start (Alt+S); the first newer copy asks; Yes to All (Alt+A) answers both.
keys alt+s
expect "the overwrite question did not come" window Warning
shot 2-overwrite-question
activate Warning
keys alt+a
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
activate Docs
keys alt+c
expect "Close did not close the run window" gone Docs
wait "$host_pid" || fail "the host ended with a failure: $(cat "$drive/host.log")"
host_pid=
grep -q '^started=1 leftOut=0' "$drive/outcome.txt" || fail "the outcome is $(cat "$drive/outcome.txt")"
echo "The run window under Wine: listed, ran with Yes to All, closed"

# --- arvento.exe ----------------------------------------------------------
exe=$build/src/win32/arvento.exe
[ -f "$exe" ] || fail "no arvento.exe (configure with -DARVENTO_BUILD_WIN32_GUI=ON)"
prog=$drive/program
mkdir -p "$prog" "$drive/home/Music"
cp "$exe" "$prog/arvento.exe"
# The set again, with its backup copies newer than the sources again.
for f in b c; do printf 'newer backup %s\n' "$f" >"$dst/Docs/$f.txt"; done
touch -d '2024-01-01 12:00' "$dst/Docs"/*.txt
printf 'song\n' >"$drive/home/Music/song.txt"
printf '[%s]\r\nsetname=Docs\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' \
  "$id" "$(windows_path "$src")" "$(windows_path "$dst")" >"$prog/arvento.ini"
main='Arvento 2.3'
list=1004 # ListView1
group=1003 # GroupBox1: "Sets", or "Sets - Calculating ..." while a walk runs
items() { wine "$build/tests/probe.exe" items "$main" $list 2 >"$drive/items.out" 2>&1 </dev/null && tr -d '\r' <"$drive/items.out"; }

echo "arvento.exe under Wine ..."
(cd "$prog" && exec wine "$prog/arvento.exe" >"$drive/program.log" 2>&1 </dev/null) &
host_pid=$!
expect "the main window did not open" window "$main"
expect "the list does not show the set" count "$main" $list 1
# The row's icon is its status once the refresh has worked it out: the set
# has never run (no date in the set file).
for _ in $(seq 100); do items | grep -q $'^0\tDocs\tnot available' && break; sleep 0.2; done
items | grep -q $'^0\tDocs\tnot available' || fail "the row is not Docs with the Never run icon: $(items)"
expect "the main window stays busy" text "$main" $group Sets
activate "$main"
shot 4-main-window

# Run set from the keyboard: the menu key on the row, then r.
keys Home Menu
expect "the menu did not open" menu -
keys r
expect "Run set did not open the run window" window Docs
expect "the listing did not enable Start" enabled Docs Button4 1
activate Docs
keys alt+s
expect "the overwrite question did not come" window Warning
activate Warning
keys alt+a
expect "the pass did not end" text Docs ReportLabel "3 files backed up"
shot 5-program-run-finished
activate Docs
keys alt+c
expect "Close did not close the run window" gone Docs
# The row shows the run: Current, with the date stamped.
for _ in $(seq 100); do items | grep -q $'^3\tDocs' && break; sleep 0.2; done
items | grep -q $'^3\tDocs' || fail "after the run the row is not Current: $(items)"
grep -q '^date=' "$prog/arvento.ini" || fail "no date stamped"
shot 6-main-after-run

# Run all sets (Tab from the list to its picture button, Space) with every
# set current: the walk confirms it and a box says so, no run window opens;
# Enter closes the box and the keyboard is back in the list.
expect "the main window stays busy after the run" text "$main" $group Sets
activate "$main"
keys Tab space
expect "Run all sets did not say every set is current" window Information
shot 6b-all-sets-current
expect "Run all sets opened a run window on a current set" gone Docs
activate Information
keys Return
expect "the message stays" gone Information

# Add set: only with no row selected (Ctrl+Space on the row takes its
# selection off, as in any list), the menu key, a; the editor opens on the
# source field, the set named after the source folder.
expect "the main window stays busy after the run" text "$main" $group Sets
activate "$main"
keys Home ctrl+space
expect "Ctrl+Space left the row selected" selected "$main" $list -1
keys Menu
expect "the menu did not open" menu -
keys a
expect "Add set did not open the editor" window "Add Set"
activate "Add Set"
shot 7-editor
xdotool type --delay 10 "$(windows_path "$drive/home/Music")"
# The source's picker (Tab to "...", Space), left with Escape: the set is
# named after the typed source folder, confirmed or not.
keys Tab space
expect "the source picker did not open" window "Browse for Folder"
shot 7-source-picker
activate "Browse for Folder"
keys Escape
expect "Escape did not close the source picker" gone "Browse for Folder"
activate "Add Set"
keys Tab
xdotool type --delay 10 "$(windows_path "$dst")"
keys Tab Tab
keys y
keys Tab
xdotool type --delay 30 '*.*'
shot 8-editor-filled
# OK (Alt+O) writes the set and rebuilds the list.
keys alt+o
expect "OK did not close the editor" gone "Add Set"
expect "OK added no set" count "$main" $list 2
grep -q '^setname=Music' "$prog/arvento.ini" || fail "the added set is not in the set file"

# Remove set: the row, Delete, Yes.
expect "the main window stays busy after Add set" text "$main" $group Sets
activate "$main"
# Ctrl+Space left the row focused but not selected: Space selects it.
keys Home space
keys Delete
expect "Remove set did not ask" window Information
shot 9-remove-question
activate Information
keys alt+y
expect "the row was not removed" count "$main" $list 1
grep -q '^setname=Docs' "$prog/arvento.ini" && fail "the removed set is still in the set file"
grep -q '^setname=Music' "$prog/arvento.ini" || fail "Remove set took the other set too"
shot 10-main-after-remove

# Alt+F4 ends the program.
expect "the main window stays busy after Remove set" text "$main" $group Sets
activate "$main"
keys alt+F4
expect "Alt+F4 did not close the main window" gone "$main"
wait "$host_pid" || fail "arvento.exe ended with a failure: $(cat "$drive/program.log")"
host_pid=
echo "arvento.exe under Wine: listed, ran a set, ran all sets (all current), added a set through the editor, removed a set, ended; screenshots in $shots"
