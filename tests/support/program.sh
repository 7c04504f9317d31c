# Sourced by the scripts that start the real program: a copy of it in a home
# of its own, and its set file.
#
#   make_work_dir
#       makes $work, a temporary directory, and a trap that on every way out
#       ends the program, the window manager and the display started since
#       (app_pid, wm_pid, xvfb_pid), undoes the mounts of drive_images.sh
#       where it is used, and removes $work
#   fail MESSAGE
#       says FAIL with MESSAGE and what the program wrote to its standard
#       error; ends the script with code 1
#   program_home DIR PROGRAM
#       copies PROGRAM to DIR/bin/arvento ($app; its set file is $app_ini,
#       beside it) and exports a runtime directory, a settings store and a
#       home in DIR (XDG_RUNTIME_DIR, XDG_CONFIG_HOME, HOME), so that nothing
#       of the user's own is read or changed; the settings land in
#       DIR/config/Arvento/Arvento.conf
#   set_file_section ID NAME SOURCE DESTINATION [DATE]
#       one set as the set file holds it (CRLF lines), on standard output:
#       > "$app_ini" writes a set file, >> adds a set to it
#   start_program STDERR_FILE
#       starts $app, its errors added to STDERR_FILE; sets app_pid

make_work_dir() {
  work=$(mktemp -d)
  trap end_work_dir EXIT
  trap 'exit 130' INT TERM HUP
}

end_work_dir() {
  kill ${app_pid:-} ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
  if declare -F release_drives >/dev/null; then release_drives; fi
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*"
  [ -z "${app_errors:-}" ] || [ ! -f "$app_errors" ] || cat "$app_errors"
  exit 1
}

program_home() {
  app=$1/bin/arvento
  app_ini=$app.ini
  mkdir -p "$1/bin" "$1/run" "$1/config" "$1/home-user"
  chmod 700 "$1/run"
  cp "$2" "$app"
  export XDG_RUNTIME_DIR="$1/run" XDG_CONFIG_HOME="$1/config" HOME="$1/home-user"
}

set_file_section() {
  printf '[%s]\r\nsetname=%s\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' "$1" "$2" "$3" "$4"
  [ $# -lt 5 ] || printf 'date=%s\r\n' "$5"
}

start_program() {
  app_errors=$1
  "$app" 2>>"$1" &
  app_pid=$!
}
