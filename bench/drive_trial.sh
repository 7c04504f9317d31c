#!/usr/bin/env bash
# A user's trial on the drives people back up to: copies of /usr/share/doc and
# /usr/include as the source, onto NTFS (case kept, and case ignored), exFAT
# and FAT32 images mounted through FUSE, with the real program under Xvfb and
# openbox driven by the keyboard. Prints one row per drive: files listed,
# backed up, skipped, a screenshot after the run (the row's icon), the copies
# a second run made and whether Run set found the set current instead (else
# the questions it asked), the run's time from Start to the end of the pass
# and `rsync -rt` onto the same image. Needs root (FUSE, loop devices).
#
# Usage: bash bench/drive_trial.sh BUILD_DIR [KIND...]   (kinds: ntfs ntfs-nocase exfat fat)
# ARVENTO_TRIAL_TREES names other source trees (default "/usr/share/doc
# /usr/include"): fusefat took a third of a second per file here, so a FAT32 trial of
# the whole default runs for hours; /usr/include/linux (763 files, with its
# letter-case twins) makes one of a quarter of an hour.
set -uo pipefail
. "$(dirname "$0")/../scripts/x_session.sh"
export PATH="$PATH:/usr/sbin:/sbin"
build=$(cd "$1" && pwd)
shift
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(ntfs ntfs-nocase exfat fat)
out=${ARVENTO_TRIAL_OUT:-$PWD/drive-trial}
mkdir -p "$out"
work=$(mktemp -d)
drive="$work/drive"
loop=
cleanup() {
  kill ${app_pid:-} ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
  mountpoint -q "$drive" 2>/dev/null && { fusermount -u "$drive" 2>/dev/null || umount -l "$drive"; }
  [ -z "$loop" ] || losetup -d "$loop" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$work/bin" "$work/run" "$work/config" "$work/home/src" "$drive"
chmod 700 "$work/run"
cp "$build/arvento" "$work/bin/arvento"
for tree in ${ARVENTO_TRIAL_TREES:-/usr/share/doc /usr/include}; do
  cp -a "$tree" "$work/home/src/$(basename "$tree")"
done
src="$work/home/src"
# What the walk lists: regular files and links to them, nothing hidden, no
# linked folder entered (links that lead out of the copied trees dangle).
listed=$(find "$src" -name '.*' -prune -o \( -type f -o \( -type l -xtype f \) \) -print | wc -l)

export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home-user"
mkdir -p "$HOME"
start_x_session "$work"


# One run: Start, answer every question with No (Escape), Close at the end.
# Sets: seconds (Start to end of pass), questions, errors; saves a screenshot.
run_once() {
  local shot=$1 start end
  questions=0; errors=0
  "$work/bin/arvento" 2>"$work/stderr" &
  app_pid=$!
  main=$(wait_for '^Arvento 2\.3$' 30) || { echo "no main window"; return 1; }
  sleep 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  run=
  refused=0
  for _ in $(seq 5); do
    xdotool key Home key Menu; sleep 0.5; xdotool key r
    for _ in $(seq 600); do
      run=$(window '^src$'); [ -n "$run" ] && break
      # Run set refuses a set that is current: nothing to copy.
      if [ -n "$(window '^Information$')" ]; then refused=1; break; fi
      sleep 0.1
    done
    [ -n "$run" ] || [ "$refused" = 1 ] && break
    xdotool key Escape || true
  done
  if [ "$refused" = 1 ]; then
    import -window root "$out/$shot.png" 2>/dev/null
    xdotool key Return; sleep 0.5
    seconds=0
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    xdotool key alt+F4
    for _ in $(seq 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$app_pid" 2>/dev/null
    return 0
  fi
  [ -n "$run" ] || { echo "no run window"; kill "$app_pid"; return 1; }
  # Start is enabled once the listing has ended: press it until the run's
  # date stamp changes in the set file, which Start writes before the pass.
  local stamp
  stamp=$(grep '^date=' "$work/bin/arvento.ini" || true)
  for _ in $(seq 3000); do
    [ "$(grep '^date=' "$work/bin/arvento.ini" || true)" != "$stamp" ] && break
    xdotool key alt+s
    sleep 0.2
  done
  start=$(date +%s.%N)
  for _ in $(seq 36000); do
    if [ -n "$(window '^Warning$')" ]; then questions=$((questions + 1)); xdotool key Escape; sleep 0.1; continue; fi
    if [ -n "$(window '^Error$')" ] || [ -n "$(window '^Information$')" ]; then
      errors=$((errors + 1)); import -window root "$out/$shot-error$errors.png" 2>/dev/null; xdotool key Return; sleep 0.1; continue
    fi
    xdotool key alt+c
    sleep 0.1
    [ -z "$(window '^src$')" ] && break
  done
  end=$(date +%s.%N)
  seconds=$(echo "$end - $start" | bc)
  sleep 1.5 # the row's icon is evaluated afresh
  import -window root "$out/$shot.png" 2>/dev/null
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key alt+F4
  for _ in $(seq 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" 2>/dev/null
}

snapshot() { (cd "$drive/src" && find . -type f -printf '%i %s %T@ %p\n' | sort); }

printf '%-12s %7s %9s %8s %-22s %7s %9s %9s %9s\n' drive listed backed-up skipped "icon (screenshot)" copies2 "2nd run" run-s rsync-s
for kind in "${kinds[@]}"; do
  image="$work/$kind.img"
  rm -f "$image"
  # Room for the copies and rsync's, also on exFAT's 32 KiB clusters: a
  # second run must not stop at the free-space check, which counts every
  # listed byte.
  truncate -s 2G "$image"
  case $kind in
    ntfs|ntfs-nocase) mkntfs -F -Q -q "$image" >/dev/null 2>&1 ;;
    exfat) mkfs.exfat "$image" >/dev/null ;;
    fat) mkfs.vfat -F 32 "$image" >/dev/null ;;
  esac
  case $kind in
    ntfs) ntfs-3g -o windows_names "$image" "$drive" ;;
    ntfs-nocase) lowntfs-3g -o windows_names,ignore_case "$image" "$drive" ;;
    exfat) loop=$(losetup -f --show "$image"); mount.exfat-fuse "$loop" "$drive" >/dev/null 2>&1 ;;
    fat) fusefat -o rw+ "$image" "$drive" >/dev/null 2>&1 ;;
  esac
  for _ in $(seq 100); do mountpoint -q "$drive" && break; sleep 0.1; done
  printf '[%s]\r\nsetname=src\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' \
    "7B1E2D3C-4F50-4162-8374-95A6B7C8D9EA" "$src" "$drive" > "$work/bin/arvento.ini"

  run_once "$kind-run1"; first=$seconds; errors1=$errors
  backed=$(find "$drive/src" -type f ! -name '.~arvento-*' | wc -l)
  before=$(snapshot)
  run_once "$kind-run2"; questions2=$questions
  if [ "$refused" = 1 ]; then second="current"; else second="q=$questions2"; fi
  copies2=$(diff <(echo "$before") <(snapshot) | grep -c '^>')
  rstart=$(date +%s.%N)
  rsync -rt "$src/" "$drive/rsync/" >/dev/null 2>"$out/$kind-rsync.err"
  rsync_s=$(echo "$(date +%s.%N) - $rstart" | bc)
  printf '%-12s %7d %9d %8d %-22s %7d %9s %9.1f %9.1f\n' "$kind" "$listed" "$backed" $((listed - backed)) \
    "$kind-run1.png" "$copies2" "$second" "$first" "$rsync_s"
  [ "$errors1" -eq 0 ] || echo "  $kind: $errors1 message box(es) in the first run, see $out/$kind-run1-error*.png"
  fusermount -u "$drive" 2>/dev/null || umount -l "$drive"
  for _ in $(seq 50); do mountpoint -q "$drive" || break; sleep 0.1; done
  [ -z "$loop" ] || { losetup -d "$loop"; loop=; }
  rm -f "$image"
done
