#!/usr/bin/env bash
# The program arvento.exe driven by the keyboard under Wine, on a private X
# display (Xvfb + openbox): the main window fills its list from the set file
# beside the executable, with rows at least 19 pixels tall; a date another
# program stamps in the set file shows on its row; Run set on a set whose
# source is gone says so, the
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
drive=$work/drive-main
shots=$work/shots-main
. "$root/tests/support/wine_session.sh"
# The main window's controls (src/win32/common/resource.h).
title='Arvento 2.3'
GroupBox1=1003
ListView1=1004

start_wine_session "$work"
quiet_wine reg delete 'HKCU\Software\Arvento' /f || true
mkdir -p "$drive/program"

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
expect "a row is lower than 19 pixels" rowheight "$title" $ListView1 19
activate "$title"
shot 1-main-window

# A run elsewhere (a scheduled one) stamps a date: the row shows it and is
# checked again, without a refresh of the list. The set file is renamed
# into place, as every save of it is.
sed 's/^date=1\.1\.2026\r$/date=2.2.2026 10:00\r/' "$program/arvento.ini" >"$drive/arvento.ini.new"
grep -q '^date=2.2.2026 10:00' "$drive/arvento.ini.new" || fail "the date was not rewritten"
mv "$drive/arvento.ini.new" "$program/arvento.ini"
expect "the row does not show the date stamped elsewhere" cell "$title" $ListView1 0 1 "2.2.2026 10:00"
expect "the row of the other set changed" cell "$title" $ListView1 1 1 "not available"
expect "the stamped row is not worked out" text "$title" $GroupBox1 Sets
expect "the list is not enabled after the stamp" enabled "$title" $ListView1 1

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
activate "$title"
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
activate "$title"
keys Tab Tab space
expect "the help window did not open" window License
shot 5-help
keys Escape
expect "Escape did not close the help window" gone License

# Remove set: No keeps the set, Yes removes it from the list and the file.
activate "$title"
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
activate "$title"
keys alt+F4
expect "Alt+F4 did not close the main window" gone "$title"
quiet_wine reg query 'HKCU\Software\Arvento' /v top || fail "no position stored"
echo "The main window under Wine: listed, refused a gone source, editor, help and removal; screenshots in $shots"
