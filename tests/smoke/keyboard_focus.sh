#!/usr/bin/env bash
# The keyboard's way through several commands in a row, under a real window
# manager: the focus must come back to the list after every modal window.
#   Home, Menu, r runs the first set; Tab and Enter press Start, then Close;
#   Down and the Menu key then reach the next row (its run window opens);
#   Delete and Enter remove that set, a second Delete asks nothing, and Add
#   set is reachable; Tab to Run all sets' picture button and Enter runs the
#   remaining set; Delete then asks about the row Run all sets left selected.
# SHOTS=dir keeps screenshots of the steps there.
set -euo pipefail
. "$(dirname "$0")/../support/program.sh"
. "$(dirname "$0")/../support/keyboard.sh"
exe=$1
shot() { [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/$1.png" 2>/dev/null || true; }
# A failure keeps its screenshot too.
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && cat "$work/stderr"; shot failure; exit 1; }
make_work_dir
program_home "$work" "$exe"
mkdir -p "$work/backup"
ids=(0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47 1A2B3C4D-0000-4000-8000-000000000002 1A2B3C4D-0000-4000-8000-000000000003)
names=(Docs Second Third)
: > "$app_ini"
for i in 0 1 2; do
  mkdir -p "$work/home/${names[$i]}"
  printf 'file %s\n' "$i" > "$work/home/${names[$i]}/f$i.txt"
  set_file_section "${ids[$i]}" "${names[$i]}" "$work/home/${names[$i]}" "$work/backup" >> "$app_ini"
done
start_x_session "$work"
start_program "$work/stderr"

key() { xdotool key --delay 80 "$@"; sleep 0.3; }
sets_left() { grep -c '^setname=' "$app_ini" || true; }

main=$(wait_for '^Arvento 2\.3$' 30) || fail "the main window did not appear"
sleep 2 # the first refresh
xdotool windowactivate --sync "$main" 2>/dev/null || true

# 1. Run the first set: Home, Menu, r; in the run window Tab to Start, Enter.
key Home Menu
key r
run=$(wait_for '^Docs$' 10) || fail "the run window did not open"
sleep 1
shot 1-run-window
key Tab Return
for _ in $(seq 300); do [ -f "$work/backup/Docs/f0.txt" ] && break; sleep 0.1; done
[ -f "$work/backup/Docs/f0.txt" ] || fail "Enter on Start did not run the set"
grep -q '^date=' "$app_ini" || fail "no date stored"
sleep 1
shot 1-run-finished
# At the end of the pass only Close is enabled: Tab reaches it; Enter presses it.
for _ in $(seq 5); do
  key Tab Return
  wait_gone '^Docs$' 2 && break
done
wait_gone '^Docs$' 2 || fail "Enter on Close did not close the run window"
sleep 1.5 # the status re-check after the run
shot 1-after-run

# 2. Down and the Menu key reach the next row: its run window opens.
key Down Menu
key r
wait_for '^Second$' 10 >/dev/null || fail "after the run, Down and the Menu key did not reach the next row"
sleep 1
key Escape
wait_gone '^Second$' 5 || fail "the second run window did not close"
sleep 0.5

# 3. Delete + Enter removes the selected set; a second Delete asks nothing.
key Delete
wait_for '^Information$' 5 >/dev/null || fail "Delete did not ask"
shot 3-are-you-sure
key Return
wait_gone '^Information$' 5 || fail "the question stayed"
[ "$(sets_left)" -eq 2 ] || fail "Delete + Enter did not remove one set ($(sets_left) left)"
grep -q '^setname=Second' "$app_ini" && fail "the wrong set was removed"
key Delete
sleep 1
[ -z "$(window '^Information$')" ] || fail "a second Delete asked about a set nobody chose"
[ "$(sets_left)" -eq 2 ] || fail "a second Delete removed a set"
shot 3-after-remove
# Add set needs no row selected: the keyboard reaches it.
key Menu
key a
wait_for '^Add Set$' 5 >/dev/null || fail "Add set was out of reach after the removal"
key Escape
wait_gone '^Add Set$' 5 || fail "the editor did not close"
sleep 0.5

# 4. Tab to the picture button Run all sets, Enter: the remaining set runs.
key Tab Return
wait_for '^Third$' 10 >/dev/null || fail "Enter on Run all sets' button did not run the sets"
sleep 1
shot 4-run-all
key Escape
wait_gone '^Third$' 5 || fail "the run window of Run all sets did not close"
sleep 1
# The focus is back in the list, on the row Run all sets selected.
key Delete
wait_for '^Information$' 5 >/dev/null || fail "after Run all sets the list did not take keys"
key Escape
wait_gone '^Information$' 5 || fail "the question stayed"
[ "$(sets_left)" -eq 2 ] || fail "Escape removed a set"

quit_program || fail "Alt+F4 did not end the program"
wait "$app_pid" || fail "the program did not exit with code 0"
echo "smoke keyboard focus: ok"
