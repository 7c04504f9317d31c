#!/usr/bin/env bash
# The per-user install as a user meets it, in a home of its own (with spaces,
# quotes and brackets in its name): scripts/install.sh places the program
# built in BUILD_DIR, the ecosystem's validators accept the desktop entry and
# the metadata, the program started from the entry's Exec line shows its main
# window (a second start does nothing), a set saved in the set editor lands
# beside the installed program, installing again keeps it, and --uninstall
# removes every installed file but the set file and the window position.
#
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/../support/keyboard.sh"
src=$1
build=$2
work=$(mktemp -d)
trap 'kill ${app_pid:-} ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && cat "$work/stderr"; exit 1; }

for tool in desktop-file-validate appstreamcli Xvfb xdotool xprop openbox; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

# Never the machine's own ~/.local or ~/.config.
export HOME="$work/Ann's \`home\` (2)"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME/Docs" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The script runs from a repository copy of its own, so the build tree's set
# file it may copy is this test's, never the developer's build/arvento.ini.
mkdir -p "$work/repo/scripts" "$work/repo/build"
cp "$src/scripts/install.sh" "$src/scripts/install-missing.sh" "$src/scripts/packages.sh" "$work/repo/scripts/"
install_sh() { bash "$work/repo/scripts/install.sh" "$@" 2>&1; }

folder="$HOME/.local/opt/arvento"
set_file="$folder/arvento.ini"
record="$folder/installed-files.txt"
entry="$XDG_DATA_HOME/applications/org.arvento.Arvento.desktop"
icon="$XDG_DATA_HOME/icons/hicolor/scalable/apps/org.arvento.Arvento.svg"
metainfo="$XDG_DATA_HOME/metainfo/org.arvento.Arvento.metainfo.xml"
conf="$XDG_CONFIG_HOME/Arvento/Arvento.conf"

# --- Refusals: nothing is installed, and the reason is given. Made with
# regular files where folders belong, which holds for root too.
mkdir -p "$work/no-folder/.local/opt" "$work/no-parent"
printf 'x' > "$work/no-folder/.local/opt/arvento"
printf 'x' > "$work/no-parent/.local"
while IFS='|' read -r what home folder_arg reason; do
  if out=$(HOME=$home XDG_DATA_HOME=$home/.local/share install_sh --build-dir "$build" ${folder_arg:+"$folder_arg"}); then
    fail "$what: accepted"
  fi
  grep -qF -- "$reason" <<<"$out" || fail "$what: the reason is missing: $out"
done <<EOF
a folder that cannot be made|$work/no-parent||beside the program
a regular file as the folder|$work/no-folder||is not a folder
a folder the build tree's layout cannot reach|$HOME|$work/elsewhere|do not fit
a folder whose name CMake's install script would read as code|$work/a\$b|$work/a\$b/.local/opt/arvento|cannot carry
a folder with a per-cent sign|$work/100%|$work/100%/.local/opt/arvento|GNOME
EOF
[ ! -e "$entry" ] && [ ! -e "$folder" ] && [ ! -e "$work/elsewhere" ] && [ ! -e "$work/100%" ] ||
  fail "a refused install left files"

# --- Install.
out=$(install_sh --build-dir "$build") || fail "install failed: $out"
for f in "$folder/arvento" "$entry" "$icon" "$metainfo" "$record"; do
  [ -f "$f" ] || fail "not installed: $f"
done
[ -x "$folder/arvento" ] || fail "the installed program is not executable"
[ ! -e "$set_file" ] || fail "a set file appeared though the build tree has none"
grep -q 'Copied' <<<"$out" && fail "claims to have copied a set file: $out"
# The window icon's own artwork, and the metadata as written.
cmp -s "$icon" "$src/resources/images/app_icon.svg" || fail "the menu icon is not the window icon"
cmp -s "$metainfo" "$src/resources/desktop/org.arvento.Arvento.metainfo.xml" || fail "metainfo differs"
sort "$record" > "$work/record"
printf '%s\n' "$folder/arvento" "$entry" "$icon" "$metainfo" | sort > "$work/expected"
cmp -s "$work/record" "$work/expected" || fail "the record lists: $(cat "$record")"

# --- The ecosystem's validators.
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Icon)" = "$(basename "$icon" .svg)" ] || fail "Icon= does not name the installed icon"

# The Exec line as a launcher reads it: the string value's escapes first, then
# the quoting rules, then %% for a per-cent sign.
exec_args=()
parse_exec() {
  local line=$1 value='' arg='' c i in_arg=0 quoted=0
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [ "$c" = '\' ]; then
      i=$((i + 1))
      case ${line:i:1} in
        s) value+=' ' ;; n) value+=$'\n' ;; t) value+=$'\t' ;; r) value+=$'\r' ;; '\') value+='\' ;;
        *) fail "Exec: unknown escape \\${line:i:1}" ;;
      esac
    else
      value+=$c
    fi
  done
  for ((i = 0; i < ${#value}; i++)); do
    c=${value:i:1}
    if [ "$c" = '%' ]; then
      i=$((i + 1))
      [ "${value:i:1}" = '%' ] || fail "Exec: unexpected field code %${value:i:1}"
      arg+=%; in_arg=1
    elif [ $quoted -eq 1 ]; then
      if [ "$c" = '"' ]; then quoted=0
      elif [ "$c" = '\' ]; then i=$((i + 1)); arg+=${value:i:1}
      else arg+=$c; fi
    elif [ "$c" = '"' ]; then quoted=1; in_arg=1
    elif [ "$c" = ' ' ]; then
      [ $in_arg -eq 0 ] || exec_args+=("$arg"); arg=''; in_arg=0
    else arg+=$c; in_arg=1; fi
  done
  [ $quoted -eq 0 ] || fail "Exec: unterminated quote"
  [ $in_arg -eq 0 ] || exec_args+=("$arg")
}
parse_exec "$(key Exec)"
[ ${#exec_args[@]} -eq 1 ] && [ "${exec_args[0]}" = "$folder/arvento" ] ||
  fail "Exec= does not name the installed program: $(key Exec)"

# --- Started from the menu entry under a real window manager.
start_x_session "$work"

# Launchers start the program from elsewhere; the set file is found beside it.
(cd / && exec "${exec_args[@]}" 2>"$work/stderr") &
app_pid=$!
windows() { xdotool search --onlyvisible --name '^Arvento 2\.3$' 2>/dev/null || true; }
main=
for _ in $(seq 300); do main=$(windows | head -n 1) && [ -n "$main" ] && break; sleep 0.1; done
[ -n "$main" ] || fail "the main window did not appear"
wm_class=$(xprop -id "$main" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')
[ "$wm_class" = "$(key StartupWMClass)" ] || fail "window class $wm_class, StartupWMClass=$(key StartupWMClass)"

# The menu entry again while the program runs: nothing happens.
set +e
(cd / && timeout 30 "${exec_args[@]}")
second=$?
set -e
[ "$second" -eq 0 ] || fail "the second start exited with $second"
kill -0 "$app_pid" || fail "the first copy is gone"
sleep 0.5
[ "$(windows | wc -l)" -eq 1 ] || fail "a second main window appeared"

# Save a set the way a user does: right-click the list, Add set, pick the
# source folder in the folder picker (it opens in the home folder), OK.
sleep 1
editor=
for _ in $(seq 5); do
  xdotool mousemove --window "$main" 300 200 click 3
  sleep 0.5
  xdotool key a
  editor=$(wait_for '^Add Set$' 5) && break
  xdotool key Escape || true
done
[ -n "$editor" ] || fail "the set editor did not open"
sleep 0.5
# From the source box: Tab to its "..." button, which opens the picker.
xdotool key Tab space
picker=$(wait_for '^Browse For Folder$' 10) || fail "the folder picker did not open"
sleep 1
# The picker opens with the keyboard in the folder list: select the first
# folder, Enter confirms it.
xdotool key Home
sleep 0.5
xdotool key Return
wait_gone '^Browse For Folder$' 5 || true
sleep 0.5
xdotool key Return
for _ in $(seq 100); do [ -f "$set_file" ] && break; sleep 0.1; done
[ -f "$set_file" ] || fail "no set file beside the installed program"
grep -q '^setname=.' "$set_file" && grep -qF "source=$HOME" "$set_file" ||
  fail "the set was not saved: $(cat "$set_file")"

quit_program || fail "Alt+F4 did not end the program"
wait "$app_pid" || fail "the program did not exit with code 0"
app_pid=
[ -f "$conf" ] || fail "no window position stored"
cp "$set_file" "$work/saved-sets"

# --- Installing again, now over an install with a set file and an older
# install's leftover, while the build tree offers sets of its own.
printf '[00000000-0000-0000-0000-000000000001]\r\nsetname=From build\r\n' > "$work/repo/build/arvento.ini"
old_entry="$XDG_DATA_HOME/applications/arvento.desktop"
printf '[Desktop Entry]\n' > "$old_entry"
printf '%s\n' "$old_entry" >> "$record"
out=$(install_sh --build-dir "$build") || fail "the second install failed: $out"
cmp -s "$set_file" "$work/saved-sets" || fail "installing again changed the set file"
grep -qF "kept" <<<"$out" || fail "the second install does not say the sets are kept: $out"
[ ! -e "$old_entry" ] || fail "the older install's leftover stayed"
sort "$record" | cmp -s - "$work/expected" || fail "the record after the second install lists: $(cat "$record")"
desktop-file-validate "$entry" || fail "desktop-file-validate after the second install"

# --- Uninstall, with no build tree in reach.
rm -rf "$work/repo/build"
out=$(install_sh --uninstall) || fail "uninstall failed: $out"
while IFS= read -r f; do [ ! -e "$f" ] || fail "left after uninstall: $f"; done < "$work/expected"
[ ! -e "$record" ] || fail "the record stayed"
cmp -s "$set_file" "$work/saved-sets" || fail "uninstall changed or removed the set file"
[ "$(ls -A "$folder")" = "arvento.ini" ] || fail "the install folder holds: $(ls -A "$folder")"
[ -f "$conf" ] || fail "uninstall removed the window position"
grep -qF "$set_file" <<<"$out" || fail "uninstall does not say where the sets stay: $out"
grep -qF "$conf" <<<"$out" || fail "uninstall does not say where the window position stays: $out"
# Only the menu's shared database may remain in the data home.
left=$(cd "$XDG_DATA_HOME" && find . -type f ! -name mimeinfo.cache)
[ -z "$left" ] || fail "files left in the data home: $left"

out=$(install_sh --uninstall) || fail "a second uninstall failed: $out"
grep -q 'Nothing to remove' <<<"$out" || fail "a second uninstall says: $out"

# --- A fresh install with no set file takes the build tree's.
rm -f "$set_file"
mkdir -p "$work/repo/build"
printf '[00000000-0000-0000-0000-000000000002]\r\nsetname=Built here\r\n' > "$work/repo/build/arvento.ini"
out=$(install_sh --build-dir "$build") || fail "the third install failed: $out"
cmp -s "$set_file" "$work/repo/build/arvento.ini" || fail "the build tree's set file was not copied"
grep -qF "Copied the sets of the build tree" <<<"$out" || fail "the copy is not reported: $out"
out=$(install_sh --uninstall) || fail "the last uninstall failed: $out"
[ -f "$set_file" ] && [ ! -e "$folder/arvento" ] || fail "the last uninstall did the wrong thing"
echo "install: ok"
