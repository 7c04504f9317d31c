#!/usr/bin/env bash
# The real program on a real X display: it starts with a set file beside it,
# a second copy ends at once with code 0, and Exit stores the window position.
set -euo pipefail
. "$(dirname "$0")/../support/program.sh"
. "$(dirname "$0")/../support/x_session.sh"
exe=$1
make_work_dir
program_home "$work" "$exe"
mkdir -p "$work/src/Docs" "$work/dst"
printf 'hello\n' > "$work/src/Docs/a.txt"
set_file_section 11111111-2222-3333-4444-555555555555 Docs "$work/src/Docs" "$work/dst" > "$app_ini"
# Xvfb alone, without a window manager.
start_x_display "$work"

# Started from another working directory: the set file is found beside the program.
(cd / && exec "$app" 2>"$work/stderr") &
app_pid=$!
# Generous waits: the suite runs other programs beside this one.
win=$(wait_for '^Arvento 2\.3$' 30) || { echo "FAIL: the main window did not appear"; cat "$work/stderr"; exit 1; }

# A second copy ends silently with exit code 0, at once.
set +e
timeout 30 "$app"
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
