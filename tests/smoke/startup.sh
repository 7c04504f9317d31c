#!/usr/bin/env bash
# The real program on a real X display: it starts with a set file beside it,
# a second copy ends at once with code 0, and Exit stores the window position.
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'kill ${xvfb_pid:-} ${app_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/run" "$work/config" "$work/src/Docs" "$work/dst"
chmod 700 "$work/run"
cp "$exe" "$work/bin/arvento"
printf 'hello\n' > "$work/src/Docs/a.txt"
printf '[11111111-2222-3333-4444-555555555555]\r\nsetname=Docs\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' \
  "$work/src/Docs" "$work/dst" > "$work/bin/arvento.ini"

export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM
# Xvfb picks a free display itself and tells its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")

# Started from another working directory: the set file is found beside the program.
(cd / && exec "$work/bin/arvento" 2>"$work/stderr") &
app_pid=$!
win=
# Generous waits: the suite runs other programs beside this one.
for _ in $(seq 300); do
  win=$(xdotool search --name '^Arvento 2\.3$' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "FAIL: the main window did not appear"; cat "$work/stderr"; exit 1; }

# A second copy ends silently with exit code 0, at once.
set +e
timeout 30 "$work/bin/arvento"
second=$?
set -e
[ "$second" -eq 0 ] || { echo "FAIL: second copy exited with $second"; exit 1; }
kill -0 "$app_pid" || { echo "FAIL: the first copy is gone"; exit 1; }
[ -f "$work/config/Arvento/Arvento.conf" ] || { echo "FAIL: no settings store after start"; exit 1; }

# Exit from the keyboard: Shift+Tab from the list reaches the Exit button. The
# buttons are hidden while the list is being worked out, so a press that came
# too early is repeated from the list again.
for _ in $(seq 20); do
  xdotool windowfocus --sync "$win" mousemove --window "$win" 400 300 click 1 key shift+Tab key space 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null || break
done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: Exit did not end the program"; exit 1; fi
wait "$app_pid" || { echo "FAIL: the program did not exit with code 0"; exit 1; }
grep -q '^top=' "$work/config/Arvento/Arvento.conf" || { echo "FAIL: position not stored"; exit 1; }
grep -q '^left=' "$work/config/Arvento/Arvento.conf" || { echo "FAIL: position not stored"; exit 1; }
echo "smoke startup: ok"
