#!/usr/bin/env bash
# The backup run on the drives people back up to, for real: small images in
# temporary files, mounted through FUSE as desktop automounters do (NTFS with
# ntfs-3g and windows_names, keeping case and, through lowntfs-3g, with
# ignore_case; exFAT with exfat-fuse on a loop device; FAT32 with fusefat),
# and the drive tests (drive_tests, one run per drive) on each. Everything is
# unmounted and detached on every way out. Where FUSE, loop devices or the
# tools are missing, one SKIP line says so and the leg ends with code 77.
#
# Usage: drive_leg.sh DRIVE_TESTS [KIND...]   (kinds: ntfs ntfs-nocase exfat fat)
set -uo pipefail
. "$(dirname "$0")/../support/drive_images.sh"
tests=$1
shift
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(ntfs ntfs-nocase exfat fat)

skip() { echo "SKIP: drive leg: $*"; exit 77; }
fuse_usable || skip "no usable /dev/fuse"
if tool=$(drive_tool_missing "${kinds[@]}"); then skip "$tool is not installed"; fi

work=$(mktemp -d)
cleanup() {
  release_drives
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

for k in "${kinds[@]}"; do
  if [ "$k" = exfat ] && [ ! -e /dev/loop-control ]; then skip "no loop devices (/dev/loop-control missing)"; fi
done

# The process serving a mount point: the one whose arguments name it.
fuse_pid() {
  local target=$1 p
  for p in /proc/[0-9]*; do
    if tr '\0' '\n' <"$p/cmdline" 2>/dev/null | grep -qxF -- "$target"; then
      echo "${p#/proc/}"; return 0
    fi
  done
  return 1
}

# Makes the image of a kind (once) and mounts it on $work/<kind>.
mount_kind() {
  local kind=$1 image="$work/$1.img"
  if [ ! -e "$image" ]; then
    make_drive_image "$kind" "$image" 48M || { echo "FAIL: cannot make the $kind image"; return 1; }
  fi
  mount_drive_image "$kind" "$image" "$work/$kind"
  case $? in
    0) ;;
    2) skip "no free loop device" ;;
    *) echo "FAIL: the $kind image did not mount"; return 1 ;;
  esac
}

failed=0
for kind in "${kinds[@]}"; do
  mount_kind "$kind" || { failed=1; continue; }
  dir="$work/$kind"
  echo "== $kind"
  # The drive's own tests, then the pulled drive: the FUSE process killed
  # during a large copy, the drive mounted again, and the next run.
  ARVENTO_DRIVE="$dir" ARVENTO_DRIVE_KIND="$kind" "$tests" --gtest_filter='-PulledDrive.*' || failed=1
  pid=$(fuse_pid "$dir") || pid=
  if [ -n "$pid" ]; then
    ARVENTO_DRIVE="$dir" ARVENTO_DRIVE_KIND="$kind" ARVENTO_DRIVE_PID="$pid" \
      "$tests" --gtest_filter='PulledDrive.KilledDuringALargeCopy' || failed=1
    unmount_drive "$dir"
    mount_kind "$kind" || { failed=1; continue; }
    ARVENTO_DRIVE="$dir" ARVENTO_DRIVE_KIND="$kind" \
      "$tests" --gtest_filter='PulledDrive.TheNextRunRepairs' || failed=1
  else
    echo "FAIL: no process found serving $dir"; failed=1
  fi
  unmount_drive "$dir"
done
exit $failed
