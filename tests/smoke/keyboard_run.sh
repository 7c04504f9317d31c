#!/usr/bin/env bash
# The real program under a real window manager, driven with the keyboard only,
# as a user would: select the set, open the context menu, run the set, Start,
# Close, Alt+F4. Then the backup tree, the set file's date and the stored window
# position are checked.
set -euo pipefail
. "$(dirname "$0")/../../scripts/x_session.sh"
exe=$1
work=$(mktemp -d)
trap 'kill ${app_pid:-} ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && cat "$work/stderr"; exit 1; }

mkdir -p "$work/bin" "$work/run" "$work/config" "$work/home/Docs/sub" "$work/backup"
chmod 700 "$work/run"
cp "$exe" "$work/bin/arvento"
printf 'alpha\n' > "$work/home/Docs/a.txt"
head -c 200000 /dev/urandom > "$work/home/Docs/sub/data.bin"
printf 'skip me\n' > "$work/home/Docs/.hidden"
touch -d '2021-06-01 10:00:01' "$work/home/Docs/a.txt"
touch -d '1975-03-04 05:06:07' "$work/home/Docs/sub/data.bin"
id=0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47
printf '[%s]\r\nsetname=Docs\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' \
  "$id" "$work/home/Docs" "$work/backup" > "$work/bin/arvento.ini"

export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home-user"
mkdir -p "$HOME"
start_x_session "$work"

"$work/bin/arvento" 2>"$work/stderr" &
app_pid=$!


main=$(wait_for '^Arvento 2\.3$' 30) || fail "the main window did not appear"
sleep 1
xdotool windowactivate --sync "$main" 2>/dev/null || true

# Select the set, open the context menu, run it with its mnemonic.
run=
for _ in $(seq 5); do
  xdotool key Home key Menu
  sleep 0.5
  xdotool key r
  run=$(wait_for '^Docs$' 5) && break
  xdotool key Escape || true
done
[ -n "$run" ] || fail "the run window did not open"

# Start, wait for the pass to end, Close.
sleep 1
xdotool key alt+s
for _ in $(seq 300); do
  [ -f "$work/backup/Docs/sub/data.bin" ] && [ -f "$work/backup/Docs/a.txt" ] && break
  sleep 0.1
done
# Close is enabled once the pass has flushed the destination: press it until
# the window goes.
for _ in $(seq 30); do
  sleep 0.5
  xdotool key alt+c
  for _ in $(seq 5); do [ -z "$(window '^Docs$')" ] && break 2; sleep 0.1; done
done
[ -z "$(window '^Docs$')" ] || fail "the run window did not close"

# Alt+F4 on the main window ends the program with code 0.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Alt+F4 did not end the program"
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

grep -q '^date=.\+' "$work/bin/arvento.ini" || fail "no date stored in the set file"
grep -q '^top=' "$work/config/Arvento/Arvento.conf" || fail "window position not stored"
echo "smoke keyboard run: ok"
