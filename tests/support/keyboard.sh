# Sourced by the scripts that drive the real program with the keyboard only,
# as a user would, on the X session of x_session.sh (sourced here too): the
# main window, a set's run window from the list's context menu, Start, Close,
# Alt+F4. The program is the one start_program started (program.sh): app_pid,
# its set file $app_ini.
#
# A loop that presses a key may take a GUARD, a command run before each press:
# its code 0 goes on, 1 gives up (the function returns 1), 2 skips that press
# (it answered a message box, say).
#
#   wait_main_window SECONDS
#       waits for the main window and activates it; sets main
#   open_run_window TITLE_REGEX SECONDS [GUARD...]
#       selects the first set and runs it from the context menu with its
#       mnemonic, again up to five times, until a window of that title shows
#       (SECONDS each time); sets run
#   start_pass [GUARD...]
#       presses Start until the set file's date changes: Start is enabled once
#       the listing has ended and stamps the date before the pass; gives up
#       after ten minutes
#   close_run_window TITLE_REGEX TRIES PAUSE [GUARD...]
#       presses Close until the run window goes (Close is enabled once the
#       pass has ended and flushed), PAUSE seconds after each press
#   quit_program
#       Alt+F4 on the main window; fails when the program still runs 15 s
#       later (else `wait "$app_pid"` gives its exit code)

. "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

wait_main_window() {
  main=$(wait_for '^Arvento 2\.3$' "$1") || return 1
  sleep 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
}

# The guard's word for this turn of a loop: 0, 1 or 2 as above.
guard_says() {
  [ $# -gt 0 ] || return 0
  local said=0
  "$@" || said=$?
  return "$said"
}

open_run_window() {
  local title=$1 seconds=$2 said
  shift 2
  run=
  for _ in $(seq 5); do
    said=0; guard_says "$@" || said=$?
    case $said in 1) return 1 ;; 2) continue ;; esac
    xdotool key Home key Menu
    sleep 0.5
    xdotool key r
    run=$(wait_for "$title" "$seconds") && return 0
    xdotool key Escape || true
  done
  return 1
}

start_pass() {
  local stamp said
  stamp=$(grep '^date=' "$app_ini" || true)
  for _ in $(seq 3000); do
    [ "$(grep '^date=' "$app_ini" || true)" != "$stamp" ] && return 0
    said=0; guard_says "$@" || said=$?
    case $said in 1) return 1 ;; 2) continue ;; esac
    xdotool key alt+s
    sleep 0.2
  done
  return 1
}

close_run_window() {
  local title=$1 tries=$2 pause=$3 said
  shift 3
  for _ in $(seq "$tries"); do
    said=0; guard_says "$@" || said=$?
    case $said in 1) return 1 ;; 2) continue ;; esac
    xdotool key alt+c
    sleep "$pause"
    [ -z "$(window "$title")" ] && return 0
  done
  return 1
}

quit_program() {
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key alt+F4
  for _ in $(seq 150); do kill -0 "$app_pid" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
