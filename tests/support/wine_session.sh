# Sourced by the keyboard drives of the Windows front end under Wine
# (scripts/windows-drive.sh, scripts/windows-drive-main.sh). The caller sets
# build (the Windows build, with tests/probe.exe), drive (a scratch folder)
# and shots (where screenshots go) first, and may set host_pid to a program
# it started, which the clean-up ends.
#
#   start_wine_session WORK   the Wine prefix of WORK (the core tests'), a
#                             private X display with openbox, no crash
#                             dialog and no debugger on a crash, Segoe UI
#                             shown as Tahoma; drive and shots made afresh;
#                             everything ended again when the script exits
#   fail WHAT                 says so, takes a screenshot and ends the drive
#   shot NAME                 a screenshot of the whole display
#   quiet_wine ARGS           wine with its output in drive/wine.log
#   probe ARGS                tests/probe.exe (what it says in drive/probe.out)
#   expect WHAT PROBE-ARGS    waits with the probe until it holds, else fail
#   windows_path PATH         Z:\... for a path of ours
#   keys KEYS                 keys typed as xdotool names them
#   activate TITLE            raises the window of that title

. "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

start_wine_session() {
  export WINEPREFIX=$1/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$drive" "$shots"
  mkdir -p "$drive" "$shots"
  trap end_wine_session EXIT
  wineserver -k >/dev/null 2>&1 || true
  start_x_session "$drive"
  # A crash ends the program and fails the drive instead of waiting for a
  # click nobody makes (an empty AeDebug command cannot start).
  quiet_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  quiet_wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
  # Windows has Segoe UI, which the windows ask for; Wine has its Tahoma.
  quiet_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d Tahoma /f
  wineserver -p >/dev/null 2>&1 </dev/null || true # stays up between the programs
}

end_wine_session() {
  [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  kill ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
}

fail() {
  echo "FAIL: $*"
  shot failure
  exit 1
}
shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }
# Wine keeps its output streams open in the processes it starts (the desktop,
# the services): nothing of Wine's may hold a pipe of ours.
quiet_wine() { wine "$@" >>"$drive/wine.log" 2>&1 </dev/null; }
probe() { wine "$build/tests/probe.exe" "$@" >"$drive/probe.out" 2>&1 </dev/null; }
expect() { # what, then the probe's words
  local what=$1
  shift
  probe "$@" || fail "$what ($(cat "$drive/probe.out"))"
}
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }
keys() { xdotool key --delay 80 "$@"; }
activate() {
  local w
  w=$(wait_for "^$1\$" 10) || fail "xdotool does not see the window $1"
  xdotool windowactivate --sync "$w" 2>/dev/null || true
}
