#!/usr/bin/env bash
# Installs Arvento for the current user, or removes it again.
#
#   bash scripts/install.sh [FOLDER]              install (FOLDER: ~/.local/opt/arvento)
#   bash scripts/install.sh --uninstall [FOLDER]  remove what the install put in place
#   bash scripts/install.sh --timer WHEN [FOLDER] run every set DAILY or HOURLY; OFF: no longer
#
# --timer writes a systemd user service and timer (arvento-backup.service and
# .timer under ~/.config/systemd/user, or $XDG_CONFIG_HOME) that run the
# program installed in FOLDER with --run-all, no window needed. The timer is
# Persistent: a run missed while the computer was off happens at the next
# start. Where a user manager runs it is enabled at once; otherwise the script
# says how. --uninstall removes the timer too.
#
# The program keeps its set file arvento.ini beside the executable, so it goes
# into a folder of its own that you can write. The menu entry, the icon and the
# software-centre description go into the XDG data home (~/.local/share, or
# $XDG_DATA_HOME). The placing is done by `cmake --install` from a release build
# in ./build-release, built here when needed; --build-dir DIR installs the
# program already built in DIR instead (a build tree of this repository, at its
# own install layout: FOLDER must then be <prefix>/opt/arvento with the data home
# <prefix>/share). The list of installed files is kept in FOLDER, so removal
# works after the build trees are gone; removal never touches the set file or
# the stored window position.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
record_name=installed-files.txt
app_id=org.arvento.Arvento

usage() {
  sed -n '4,6p' "$0" | sed 's/^# *//' >&2
  echo "Option: --build-dir DIR  install the program already built in DIR" >&2
  exit 2
}
fail() { echo "install.sh: $*" >&2; exit 1; }

uninstall=0
build_dir=
folder=
timer=
while [ $# -gt 0 ]; do
  case $1 in
    --uninstall) uninstall=1 ;;
    --timer) [ $# -ge 2 ] || usage; timer=$2; shift ;;
    --timer=*) timer=${1#--timer=} ;;
    --build-dir) [ $# -ge 2 ] || usage; build_dir=$2; shift ;;
    --build-dir=*) build_dir=${1#--build-dir=} ;;
    -h|--help) usage ;;
    --) shift; [ $# -le 1 ] || usage; folder=${1:-}; break ;;
    -*) usage ;;
    *) [ -z "$folder" ] || usage; folder=$1 ;;
  esac
  shift
done

[ -n "${HOME:-}" ] || fail "HOME is not set."
absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
default_folder=$HOME/.local/opt/arvento
folder=$(absolute "${folder:-$default_folder}")
folder=${folder%/}
# XDG: a relative value is to be ignored.
case ${XDG_DATA_HOME:-} in /*) data_home=${XDG_DATA_HOME%/} ;; *) data_home=$HOME/.local/share ;; esac
case ${XDG_CONFIG_HOME:-} in /*) config_home=${XDG_CONFIG_HOME%/} ;; *) config_home=$HOME/.config ;; esac
record=$folder/$record_name
set_file=$folder/arvento.ini
unit_dir=$config_home/systemd/user
unit_name=arvento-backup
case $timer in
  '') ;;
  [Dd][Aa][Ii][Ll][Yy]) timer=daily ;;
  [Hh][Oo][Uu][Rr][Ll][Yy]) timer=hourly ;;
  [Oo][Ff][Ff]) timer=off ;;
  *) echo "install.sh: --timer takes DAILY, HOURLY or OFF, not '$timer'." >&2; exit 2 ;;
esac
[ -z "$timer" ] || [ "$uninstall" -eq 0 ] || usage
[ -z "$timer" ] || [ -z "$build_dir" ] || usage

# Whether the user's service manager answers here (it does in a desktop
# session; not for root in a container, nor over ssh without lingering).
user_manager() { systemctl --user show-environment >/dev/null 2>&1; }

# The program's path as the command of a unit's ExecStart: in double quotes,
# with the unit file's specifiers (%) doubled ($ is taken as it stands in the
# command itself). systemd refuses a program path holding control characters,
# quotes or backslashes, however they are escaped, so those are refused here,
# before anything is written.
unit_quote() {
  case $1 in
    *[[:cntrl:]]* | *[\"\'\\]*) return 1 ;;
  esac
  printf '"%s"' "${1//%/%%}"
}

remove_timer() {
  local had=0
  for unit in "$unit_dir/$unit_name.timer" "$unit_dir/$unit_name.service"; do
    if [ -e "$unit" ] || [ -L "$unit" ]; then had=1; fi
  done
  [ "$had" -eq 1 ] || return 0
  if user_manager; then
    systemctl --user disable --now "$unit_name.timer" >/dev/null 2>&1 || true
  fi
  rm -f -- "$unit_dir/$unit_name.timer" "$unit_dir/$unit_name.service"
  # A link an enable left behind, where no manager could remove it.
  rm -f -- "$unit_dir/timers.target.wants/$unit_name.timer"
  rmdir -- "$unit_dir/timers.target.wants" 2>/dev/null || true
  if user_manager; then systemctl --user daemon-reload >/dev/null 2>&1 || true; fi
  echo "The scheduled runs are removed ($unit_dir/$unit_name.timer)."
}

if [ "$timer" = off ]; then
  remove_timer
  [ -e "$unit_dir/$unit_name.timer" ] || echo "No runs are scheduled."
  exit 0
fi

if [ -n "$timer" ]; then
  program=$folder/arvento
  [ -x "$program" ] || { echo "install.sh: $program is not there; install Arvento first (bash scripts/install.sh${folder:+ FOLDER})." >&2; exit 1; }
  exec_path=$(unit_quote "$program") \
    || { echo "install.sh: $program holds a control character, a quote or a backslash, which a systemd unit cannot name. Install Arvento in another folder." >&2; exit 1; }
  mkdir -p -- "$unit_dir"
  service_tmp=$(mktemp -p "$unit_dir" ".$unit_name.service.XXXXXX")
  timer_tmp=$(mktemp -p "$unit_dir" ".$unit_name.timer.XXXXXX")
  trap 'rm -f -- "$service_tmp" "$timer_tmp"' EXIT
  cat > "$service_tmp" <<UNIT
[Unit]
Description=Arvento: back up every set

[Service]
Type=oneshot
ExecStart=$exec_path --run-all
Nice=10
IOSchedulingClass=idle
UNIT
  cat > "$timer_tmp" <<UNIT
[Unit]
Description=Arvento: back up every set $timer

[Timer]
OnCalendar=$timer
Persistent=true
RandomizedDelaySec=5min

[Install]
WantedBy=timers.target
UNIT
  chmod 644 -- "$service_tmp" "$timer_tmp"
  mv -f -- "$service_tmp" "$unit_dir/$unit_name.service"
  mv -f -- "$timer_tmp" "$unit_dir/$unit_name.timer"
  trap - EXIT
  echo "Every set runs $timer: $unit_dir/$unit_name.timer starts $program --run-all."
  if user_manager; then
    systemctl --user daemon-reload
    systemctl --user enable --now "$unit_name.timer" >/dev/null
    echo "The timer is on. See it with: systemctl --user list-timers $unit_name.timer"
    echo "What the runs printed: journalctl --user -u $unit_name.service"
  else
    echo "No systemd user manager answers here, so the timer is not switched on yet."
    echo "In a session of yours (a desktop login), switch it on with:"
    echo "  systemctl --user daemon-reload && systemctl --user enable --now $unit_name.timer"
  fi
  echo "For runs while you are logged out: loginctl enable-linger"
  exit 0
fi

refresh_desktop() {
  # Menus read the desktop database and the icon cache where they exist; a
  # cache nobody made is not started here, since a stale one hides new icons.
  if command -v update-desktop-database >/dev/null && [ -d "$data_home/applications" ]; then
    update-desktop-database -q "$data_home/applications" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null && [ -f "$data_home/icons/hicolor/icon-theme.cache" ]; then
    gtk-update-icon-cache -q -t -f "$data_home/icons/hicolor" || true
  fi
}

# Removes the files the given list names, one absolute path a line, other than
# the set file; directories are never removed this way.
remove_listed() {
  local path
  while IFS= read -r path || [ -n "$path" ]; do
    case $path in /*) ;; *) continue ;; esac
    [ "$path" != "$set_file" ] || continue
    if [ -L "$path" ] || [ -f "$path" ]; then rm -f -- "$path"; fi
  done
}

if [ "$uninstall" -eq 1 ]; then
  remove_timer
  if [ ! -f "$record" ]; then
    echo "Nothing to remove: $folder holds no record of an Arvento install ($record_name)."
    exit 0
  fi
  remove_listed < "$record"
  rm -f -- "$record"
  # The program's empty lock files beside the set file (arvento.ini.lock,
  # one per set that ran); they are made again when needed.
  for lock in "$folder"/arvento.ini.lock "$folder"/arvento.ini.*.lock; do
    if [ -f "$lock" ] && [ ! -L "$lock" ] && [ ! -s "$lock" ]; then rm -f -- "$lock"; fi
  done
  rmdir -- "$folder" 2>/dev/null || true
  refresh_desktop
  echo "Arvento is removed from $folder and from the menu."
  kept=0
  if [ -e "$set_file" ]; then
    echo "Your sets stay in $set_file."
    kept=1
  fi
  if [ -e "$config_home/Arvento/Arvento.conf" ]; then
    echo "The window position stays in $config_home/Arvento/Arvento.conf."
    kept=1
  fi
  [ "$kept" -eq 0 ] || echo "Delete them yourself if you no longer need them."
  exit 0
fi

# The places end up on the desktop entry's Exec line, in the list of installed
# files (one UTF-8 line each) and in the install script CMake generates, which
# quotes them without escaping: there ", \ and $ would change what it does, and
# ';' splits a list.
for place in "$folder" "$data_home"; do
  if ! printf '%s' "$place" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    fail "$place is not valid UTF-8 text; a desktop entry cannot name it. Choose another folder."
  fi
  case $place in
    *[[:cntrl:]]* | *[\"\\\$\;]*)
      fail "$place holds a control character or one of \" \\ \$ ; which the install cannot carry. Choose another folder." ;;
  esac
done
# GLib's menus look for the program with the Exec line's %% not yet read as %,
# so GNOME would never show the entry of a program whose path holds a %.
case $folder in
  *%*) fail "$folder holds a %, with which GNOME's menu cannot find the program. Choose another folder." ;;
esac

if [ -n "$build_dir" ]; then
  build_dir=$(absolute "$build_dir")
  cache=$build_dir/CMakeCache.txt
  [ -f "$build_dir/cmake_install.cmake" ] && [ -f "$cache" ] || fail "$build_dir is not a configured build tree."
  [ -x "$build_dir/arvento" ] || fail "$build_dir holds no built program (arvento)."
  # That tree's layout under one prefix: the program folder and the data home
  # must both fit it.
  appdir=$(sed -n 's/^ARVENTO_INSTALL_APPDIR:[A-Z]*=//p' "$cache")
  datadir=$(sed -n 's/^ARVENTO_INSTALL_DATADIR:[A-Z]*=//p' "$cache")
  prefix=${folder%"/$appdir"}
  if [ -z "$appdir" ] || [ "$prefix" = "$folder" ] || [ "$data_home" != "$prefix/$datadir" ]; then
    fail "$build_dir installs the program into <prefix>/${appdir:-?} and the desktop files into <prefix>/${datadir:-?}; $folder and $data_home do not fit that. Leave out --build-dir to build a release build for these places."
  fi
fi

why_writable="Arvento keeps its sets in arvento.ini beside the program and rewrites that file on every change, so it must be installed in a folder you can write. Give another folder: bash scripts/install.sh FOLDER"
if [ -e "$folder" ] && [ ! -d "$folder" ]; then
  fail "$folder is not a folder. $why_writable"
fi
created=0
if [ ! -d "$folder" ]; then
  mkdir -p -- "$folder" 2>/dev/null || fail "cannot create $folder. $why_writable"
  created=1
fi
# Ask the file system itself: a read-only mount or an ACL says no where the mode bits say yes.
if ! probe=$(mktemp -p "$folder" .arvento-write-test.XXXXXX 2>/dev/null); then
  [ "$created" -eq 0 ] || rmdir -- "$folder" 2>/dev/null || true
  fail "you cannot write in $folder. $why_writable"
fi
rm -f -- "$probe"

if [ -z "$build_dir" ]; then
  build_dir=$repo/build-release
  bash "$repo/scripts/install-missing.sh" --group building
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DARVENTO_BUILD_TESTS=OFF -DARVENTO_BUILD_BENCH=OFF \
    "-DARVENTO_INSTALL_APPDIR=$folder" "-DARVENTO_INSTALL_DATADIR=$data_home" >/dev/null
  cmake --build "$build_dir" --target arvento -j "$(nproc 2>/dev/null || echo 2)"
  install_command=(cmake --install "$build_dir" --strip)
else
  install_command=(cmake --install "$build_dir" --prefix "$prefix")
fi

had_set_file=0
[ -e "$set_file" ] && had_set_file=1
old_record=
[ -f "$record" ] && old_record=$(cat -- "$record")

rm -f -- "$build_dir/install_manifest.txt"
"${install_command[@]}" >/dev/null
manifest=$build_dir/install_manifest.txt
[ -s "$manifest" ] || fail "cmake --install left no list of installed files ($manifest)."

# Files an older install put in place that this one does not are removed, so
# the record always names everything on disk that came from an install.
if [ -n "$old_record" ]; then
  printf '%s\n' "$old_record" | grep -vxF -f "$manifest" | remove_listed || true
fi
tmp_record=$(mktemp -p "$folder" ".$record_name.XXXXXX")
# One path a line, the last one ended too (cmake leaves it open).
sed -e '$a\' -- "$manifest" > "$tmp_record"
mv -f -- "$tmp_record" "$record"

refresh_desktop

echo "Arvento is installed in $folder."
echo "Menu entry: $data_home/applications/$app_id.desktop"
if [ "$had_set_file" -eq 1 ]; then
  echo "Your sets in $set_file are kept."
elif [ -f "$repo/build/arvento.ini" ]; then
  cp -- "$repo/build/arvento.ini" "$set_file"
  echo "Copied the sets of the build tree ($repo/build/arvento.ini) to $set_file."
fi
echo "Start it from the application menu (Arvento, under Utilities or Accessories), or run $folder/arvento."
if [ "$folder" = "$default_folder" ]; then
  echo "To remove it: bash scripts/install.sh --uninstall"
else
  printf 'To remove it: bash scripts/install.sh --uninstall %q\n' "$folder"
fi
