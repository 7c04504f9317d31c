# Sourced by the scripts that start the real program on an X display of their
# own: the smoke tests, the install test and the benchmarks' keyboard runs.
#
#   start_x_display DIR   Xvfb alone, on a display it picks itself (DIR keeps
#                         its number); exports DISPLAY and sets xvfb_pid for
#                         the caller's clean-up to kill
#   start_x_session DIR   the same with openbox on it, as a desktop has a
#                         window manager; sets wm_pid too
#   window TITLE_REGEX    the first visible window with that title, or nothing
#   wait_for TITLE_REGEX SECONDS
#                         prints the window once it shows; fails after SECONDS
#   wait_gone TITLE_REGEX SECONDS
#                         waits until no such window shows; fails after SECONDS

start_x_display() {
  unset QT_QPA_PLATFORM
  # Xvfb picks a free display itself and tells its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do [ -s "$1/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n 1 "$1/display")
}

start_x_session() {
  start_x_display "$1"
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
}

window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

wait_for() {
  for _ in $(seq $(( $2 * 10 ))); do w=$(window "$1") && [ -n "$w" ] && { echo "$w"; return 0; }; sleep 0.1; done
  return 1
}

wait_gone() {
  for _ in $(seq $(( $2 * 10 ))); do [ -z "$(window "$1")" ] && return 0; sleep 0.1; done
  return 1
}
