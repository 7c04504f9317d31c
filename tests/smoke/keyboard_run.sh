#!/usr/bin/env bash
# The real program under a real window manager, driven with the keyboard only,
# as a user would: select the set, open the context menu, run the set, Start,
# Close, Alt+F4. Then the backup tree, the set file's date and the stored window
# position are checked.
set -euo pipefail
. "$(dirname "$0")/../support/program.sh"
. "$(dirname "$0")/../support/keyboard.sh"
exe=$1
make_work_dir
program_home "$work" "$exe"
mkdir -p "$work/home/Docs/sub" "$work/backup"
printf 'alpha\n' > "$work/home/Docs/a.txt"
head -c 200000 /dev/urandom > "$work/home/Docs/sub/data.bin"
printf 'skip me\n' > "$work/home/Docs/.hidden"
touch -d '2021-06-01 10:00:01' "$work/home/Docs/a.txt"
touch -d '1975-03-04 05:06:07' "$work/home/Docs/sub/data.bin"
set_file_section 0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47 Docs "$work/home/Docs" "$work/backup" > "$app_ini"
start_x_session "$work"

start_program "$work/stderr"
wait_main_window 30 || fail "the main window did not appear"
# Select the set, open the context menu, run it with its mnemonic.
open_run_window '^Docs$' 5 || fail "the run window did not open"

# Start, wait for the pass to end, Close.
sleep 1
xdotool key alt+s
for _ in $(seq 300); do
  [ -f "$work/backup/Docs/sub/data.bin" ] && [ -f "$work/backup/Docs/a.txt" ] && break
  sleep 0.1
done
close_run_window '^Docs$' 30 1 || fail "the run window did not close"

# Alt+F4 on the main window ends the program with code 0.
quit_program || fail "Alt+F4 did not end the program"
wait "$app_pid" || fail "the program did not exit with code 0"

# The backup: the same bytes, the source's time (two-second steps), nothing hidden.
cmp "$work/home/Docs/a.txt" "$work/backup/Docs/a.txt" || fail "a.txt differs"
cmp "$work/home/Docs/sub/data.bin" "$work/backup/Docs/sub/data.bin" || fail "data.bin differs"
[ ! -e "$work/backup/Docs/.hidden" ] || fail "a hidden file was copied"
for f in a.txt sub/data.bin; do
  s=$(stat -c %Y "$work/home/Docs/$f"); b=$(stat -c %Y "$work/backup/Docs/$f")
  d=$(( s - b )); [ "$d" -ge 0 ] && [ "$d" -le 1 ] || fail "$f has time $b, source $s"
done
leftovers=$(find "$work/backup" -name '.*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "temporary files were left in the backup"

grep -q '^date=.\+' "$app_ini" || fail "no date stored in the set file"
grep -q '^top=' "$work/config/Arvento/Arvento.conf" || fail "window position not stored"
echo "smoke keyboard run: ok"
