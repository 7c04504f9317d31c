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
. "$(dirname "$0")/../tests/support/program.sh"
. "$(dirname "$0")/../tests/support/keyboard.sh"
. "$(dirname "$0")/../tests/support/drive_images.sh"
build=$(cd "$1" && pwd)
shift
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(ntfs ntfs-nocase exfat fat)
out=${ARVENTO_TRIAL_OUT:-$PWD/drive-trial}
mkdir -p "$out"
make_work_dir
drive="$work/drive"
program_home "$work" "$build/arvento"
mkdir -p "$work/home/src"
for tree in ${ARVENTO_TRIAL_TREES:-/usr/share/doc /usr/include}; do
  cp -a "$tree" "$work/home/src/$(basename "$tree")"
done
src="$work/home/src"
# What the walk lists: regular files and links to them, nothing hidden, no
# linked folder entered (links that lead out of the copied trees dangle).
listed=$(find "$src" -name '.*' -prune -o \( -type f -o \( -type l -xtype f \) \) -print | wc -l)
start_x_session "$work"

# The run's message boxes: every question is answered No (Escape); an error or
# a notice is kept as a screenshot and acknowledged.
answer_boxes() {
  if [ -n "$(window '^Warning$')" ]; then questions=$((questions + 1)); xdotool key Escape; sleep 0.1; return 2; fi
  if [ -n "$(window '^(Error|Information)$')" ]; then
    errors=$((errors + 1)); import -window root "$out/$shot-error$errors.png" 2>/dev/null; xdotool key Return; sleep 0.1; return 2
  fi
}

# One run: Start, answer every question with No (Escape), Close at the end.
# Sets: seconds (Start to end of pass), questions, errors, refused (Run set
# found the set current); saves a screenshot.
run_once() {
  local shot=$1 start
  questions=0 errors=0 refused=0 seconds=0
  start_program "$work/stderr"
  wait_main_window 30 || { echo "no main window"; return 1; }
  # Run set refuses a set that is current: nothing to copy.
  open_run_window '^(src|Information)$' 60
  if [ -n "$(window '^Information$')" ]; then
    refused=1
    import -window root "$out/$shot.png" 2>/dev/null
    xdotool key Return; sleep 0.5
    quit_program; wait "$app_pid" 2>/dev/null
    return 0
  fi
  [ -n "$run" ] || { echo "no run window"; kill "$app_pid"; return 1; }
  start_pass
  start=$(date +%s.%N)
  close_run_window '^src$' 36000 0.1 answer_boxes
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  sleep 1.5 # the row's icon is evaluated afresh
  import -window root "$out/$shot.png" 2>/dev/null
  quit_program; wait "$app_pid" 2>/dev/null
}

snapshot() { (cd "$drive/src" && find . -type f -printf '%i %s %T@ %p\n' | sort); }

printf '%-12s %7s %9s %8s %-22s %7s %9s %9s %9s\n' drive listed backed-up skipped "icon (screenshot)" copies2 "2nd run" run-s rsync-s
for kind in "${kinds[@]}"; do
  image="$work/$kind.img"
  # Room for the copies and rsync's, also on exFAT's 32 KiB clusters: a
  # second run must not stop at the free-space check, which counts every
  # listed byte.
  make_drive_image "$kind" "$image" 2G
  mount_drive_image "$kind" "$image" "$drive"
  set_file_section 7B1E2D3C-4F50-4162-8374-95A6B7C8D9EA src "$src" "$drive" > "$app_ini"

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
  unmount_drive "$drive"
  detach_drive_image "$image"
  rm -f "$image"
done
