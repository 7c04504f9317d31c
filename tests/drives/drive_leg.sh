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
# The image tools live in sbin, which a plain user's PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"
tests=$1
shift
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(ntfs ntfs-nocase exfat fat)

skip() { echo "SKIP: drive leg: $*"; exit 77; }
[ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no usable /dev/fuse"
for tool in mkntfs ntfs-3g lowntfs-3g mkfs.exfat mount.exfat-fuse mkfs.vfat fusefat fusermount losetup; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
loops=()
mounts=()
cleanup() {
  local m l
  for m in "${mounts[@]}"; do
    mountpoint -q "$m" 2>/dev/null && { fusermount -u "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; }
  done
  for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

need_loop() {
  [ -e /dev/loop-control ] || skip "no loop devices (/dev/loop-control missing)"
}
for k in "${kinds[@]}"; do [ "$k" = exfat ] && need_loop; done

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

wait_mounted() {
  local _
  for _ in $(seq 100); do mountpoint -q "$1" && return 0; sleep 0.1; done
  return 1
}

# Makes the image of a kind (once) and mounts it on $work/<kind>.
mount_kind() {
  local kind=$1 image="$work/$1.img" dir="$work/$1"
  mkdir -p "$dir"
  if [ ! -e "$image" ]; then
    truncate -s 48M "$image"
    case $kind in
      ntfs|ntfs-nocase) mkntfs -F -Q -q "$image" >/dev/null 2>&1 ;;
      exfat) mkfs.exfat "$image" >/dev/null ;;
      fat) mkfs.vfat -F 32 "$image" >/dev/null ;;
    esac || { echo "FAIL: cannot make the $kind image"; return 1; }
  fi
  case $kind in
    ntfs) ntfs-3g -o windows_names "$image" "$dir" ;;
    ntfs-nocase) lowntfs-3g -o windows_names,ignore_case "$image" "$dir" ;;
    exfat)
      if [ -z "${exfat_loop:-}" ]; then
        exfat_loop=$(losetup -f --show "$image") || skip "no free loop device"
        loops+=("$exfat_loop")
      fi
      mount.exfat-fuse "$exfat_loop" "$dir" >/dev/null 2>&1 ;;
    fat) fusefat -o rw+ "$image" "$dir" >/dev/null 2>&1 ;;
  esac
  mounts+=("$dir")
  wait_mounted "$dir" || { echo "FAIL: the $kind image did not mount"; return 1; }
}

unmount_kind() {
  local dir="$work/$1"
  fusermount -u "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null || true
  for _ in $(seq 50); do mountpoint -q "$dir" || return 0; sleep 0.1; done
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
    unmount_kind "$kind"
    mount_kind "$kind" || { failed=1; continue; }
    ARVENTO_DRIVE="$dir" ARVENTO_DRIVE_KIND="$kind" \
      "$tests" --gtest_filter='PulledDrive.TheNextRunRepairs' || failed=1
  else
    echo "FAIL: no process found serving $dir"; failed=1
  fi
  unmount_kind "$kind"
done
exit $failed
