# Sourced by the scripts that drive the real program by the keyboard: a
# private X display (Xvfb) with openbox on it, and waits for windows by title.
#
#   start_x_session DIR   starts both (DIR holds the display number) and
#                         exports DISPLAY; sets xvfb_pid and wm_pid for the
#                         caller's clean-up to kill
#   window TITLE_REGEX    the first visible window with that title, or nothing
#   wait_for TITLE_REGEX SECONDS
#                         prints the window once it shows; fails after SECONDS

start_x_session() {
  unset QT_QPA_PLATFORM
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do [ -s "$1/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n 1 "$1/display")
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
}

window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

wait_for() {
  for _ in $(seq $(( $2 * 10 ))); do w=$(window "$1") && [ -n "$w" ] && { echo "$w"; return 0; }; sleep 0.1; done
  return 1
}
