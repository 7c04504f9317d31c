#!/usr/bin/env bash
# The program arvento.exe driven by the keyboard under Wine, on a private X
# display (Xvfb + openbox): the main window fills its list from the set file
# beside the executable, Run set on a set whose source is gone says so, the
# editor and the help window open and close, Remove set answered No keeps the
# set and Yes removes it, and closing stores the position. Every wait is on
# the windows' state, read from inside the prefix by the probe of the test
# tree, or on a window's title. Screenshots are left in <build>/shots-main.
# Called by scripts/windows-leg.sh after the Windows build; the same
# environment (ARVENTO_WIN_BUILD).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${ARVENTO_WIN_BUILD:-$root/build-win}
build=$work/build
. "$root/tests/support/x_session.sh"
export WINEPREFIX=$work/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive=$work/drive-main
shots=$work/shots-main
rm -rf "$drive" "$shots"
mkdir -p "$drive/program" "$shots"
finish() {
  wineserver -k >/dev/null 2>&1 || true
  kill ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  shot failure
  exit 1
}
shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }
quiet_wine() { wine "$@" >>"$drive/wine.log" 2>&1 </dev/null; }
probe() { wine "$build/tests/probe.exe" "$@" >"$drive/probe.out" 2>&1 </dev/null; }
expect() { # what, then the probe's words
  local what=$1
  shift
  probe "$@" || fail "$what ($(cat "$drive/probe.out"))"
}
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }
keys() { xdotool key --delay 80 "$@"; }
# The main window's controls (src/win32/common/resource.h).
title='Arvento 2.3'
GroupBox1=1003
ListView1=1004

wineserver -k >/dev/null 2>&1 || true
start_x_session "$drive"
quiet_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
quiet_wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
quiet_wine reg delete 'HKCU\Software\Arvento' /f || true
wineserver -p >/dev/null 2>&1 </dev/null || true

# Two sets: one whose source is gone, one that can run.
mkdir -p "$drive/home/Docs" "$drive/backup"
printf 'a\n' >"$drive/home/Docs/a.txt"
program=$drive/program
cp "$build/src/win32/arvento.exe" "$program/"
printf '[%s]\r\nsetname=Gone\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\ndate=1.1.2026\r\n' \
  11111111-2222-3333-4444-555555555555 "$(windows_path "$drive/home/Gone")" "$(windows_path "$drive/backup")" \
  >"$program/arvento.ini"
printf '[%s]\r\nsetname=Docs\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' \
  66666666-7777-8888-9999-AAAAAAAAAAAA "$(windows_path "$drive/home/Docs")" "$(windows_path "$drive/backup")" \
  >>"$program/arvento.ini"

echo "The main window under Wine ..."
(cd "$program" && exec wine arvento.exe >"$drive/program.log" 2>&1 </dev/null &)
expect "the main window did not open" window "$title"
expect "the list does not hold the two sets" count "$title" $ListView1 2
expect "the list is not worked out" text "$title" $GroupBox1 Sets
expect "the list is not enabled" enabled "$title" $ListView1 1
main=$(wait_for '^Arvento 2.3$' 10) || fail "xdotool does not see the main window"
xdotool windowactivate --sync "$main" 2>/dev/null || true
shot 1-main-window

# A second copy ends at once, without a window.
(cd "$program" && timeout 60 wine arvento.exe >>"$drive/program.log" 2>&1 </dev/null) \
  || fail "a second copy did not end by itself"

# Run set (Enter) on the set whose source is gone: the message, then OK.
keys Home Return
expect "Run set did not say the source is gone" window Information
shot 2-source-not-found
keys Return
expect "the message stays" gone Information

# The editor on the selected set (the context menu, Edit), Escape closes it.
xdotool windowactivate --sync "$main" 2>/dev/null || true
keys shift+F10
sleep 0.5 # the menu takes its key once it is up; nothing to read it by
shot 3-context-menu
keys e
expect "the editor did not open" window "Edit Set"
shot 4-editor
keys Escape
expect "Escape did not close the editor" gone "Edit Set"
expect "the list is not worked out again" text "$title" $GroupBox1 Sets

# Help (Tab to the help button, Space), Escape closes it.
xdotool windowactivate --sync "$main" 2>/dev/null || true
keys Tab Tab space
expect "the help window did not open" window License
shot 5-help
keys Escape
expect "Escape did not close the help window" gone License

# Remove set: No keeps the set, Yes removes it from the list and the file.
xdotool windowactivate --sync "$main" 2>/dev/null || true
keys Home Delete
expect "Remove set did not ask" window Information
shot 6-remove-question
keys n
expect "the question stays" gone Information
expect "No removed the set" count "$title" $ListView1 2
keys Home Delete
expect "Remove set did not ask again" window Information
keys y
expect "Yes did not remove the set" count "$title" $ListView1 1
grep -q '11111111-2222-3333-4444-555555555555' "$program/arvento.ini" && fail "the removed set is still in the set file"
shot 7-removed

# Closing stores the window's position.
xdotool windowactivate --sync "$main" 2>/dev/null || true
keys alt+F4
expect "Alt+F4 did not close the main window" gone "$title"
quiet_wine reg query 'HKCU\Software\Arvento' /v top || fail "no position stored"
echo "The main window under Wine: listed, refused a gone source, editor, help and removal; screenshots in $shots"
