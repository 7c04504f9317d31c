# Sourced by the scripts that back up onto the drives people back up to, as
# images in temporary files mounted through FUSE the way desktop automounters
# do: the drive leg, the NTFS smoke test, the benchmarks' drive trial and
# their FAT32 row.
#
# Kinds: ntfs (ntfs-3g with windows_names: letter case kept), ntfs-nocase
# (lowntfs-3g with windows_names and ignore_case, as Windows sees NTFS), exfat
# (exfat-fuse on a loop device), fat (FAT32 through fusefat).
#
#   fuse_usable                   whether this user may open /dev/fuse
#   drive_tool_missing KIND...    prints the first tool those kinds need that
#                                 is not installed; fails when none is missing
#   make_drive_image KIND IMAGE SIZE
#                                 a fresh image of SIZE (as truncate takes it)
#   mount_drive_image KIND IMAGE DIR
#                                 mounts it on DIR and waits for the mount; an
#                                 exFAT image is put on a loop device once and
#                                 stays there until detach_drive_image (code 2
#                                 when no loop device is free)
#   unmount_drive DIR             unmounts any FUSE mount and waits until it is gone
#   detach_drive_image IMAGE      frees the loop device of an exFAT image
#   release_drives                every mount and loop device made here, undone
#                                 (for the caller's clean-up)

# The image tools live in sbin, which a plain user's PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"
drive_mounts=()
declare -gA drive_loops=()

fuse_usable() { [ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ]; }

drive_tool_missing() {
  local kind tool tools=(fusermount)
  for kind in "$@"; do
    case $kind in
      ntfs) tools+=(mkntfs ntfs-3g) ;;
      ntfs-nocase) tools+=(mkntfs lowntfs-3g) ;;
      exfat) tools+=(mkfs.exfat mount.exfat-fuse losetup) ;;
      fat) tools+=(mkfs.vfat fusefat) ;;
    esac
  done
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
  done
  return 1
}

make_drive_image() {
  local kind=$1 image=$2 size=$3 said
  rm -f "$image"
  truncate -s "$size" "$image" || return 1
  # Quiet unless it fails, and then it says why.
  said=$(case $kind in
    ntfs | ntfs-nocase) mkntfs -F -Q -q "$image" ;;
    exfat) mkfs.exfat "$image" ;;
    fat) mkfs.vfat -F 32 "$image" ;;
    *) echo "no such kind of drive: $kind"; false ;;
  esac 2>&1) || { echo "cannot make the $kind image: $said" >&2; return 1; }
}

mount_drive_image() {
  local kind=$1 image=$2 dir=$3 loop
  mkdir -p "$dir"
  case $kind in
    ntfs) ntfs-3g -o windows_names "$image" "$dir" ;;
    ntfs-nocase) lowntfs-3g -o windows_names,ignore_case "$image" "$dir" ;;
    exfat)
      loop=${drive_loops[$image]:-}
      if [ -z "$loop" ]; then
        loop=$(losetup -f --show "$image") || return 2
        drive_loops[$image]=$loop
      fi
      mount.exfat-fuse "$loop" "$dir" >/dev/null 2>&1 ;;
    fat) fusefat -o rw+ "$image" "$dir" >/dev/null 2>&1 ;;
    *) echo "no such kind of drive: $kind" >&2; false ;;
  esac || return 1
  drive_mounts+=("$dir")
  for _ in $(seq 100); do mountpoint -q "$dir" && return 0; sleep 0.1; done
  return 1
}

unmount_drive() {
  # Asked also when the mount looks gone: a drive whose FUSE process died
  # still holds its mount point.
  fusermount3 -u "$1" 2>/dev/null || fusermount -u "$1" 2>/dev/null || umount -l "$1" 2>/dev/null || true
  for _ in $(seq 50); do mountpoint -q "$1" || return 0; sleep 0.1; done
  return 1
}

detach_drive_image() {
  local loop=${drive_loops[$1]:-}
  [ -n "$loop" ] || return 0
  unset 'drive_loops[$1]'
  losetup -d "$loop"
}

release_drives() {
  local dir loop
  for dir in "${drive_mounts[@]}"; do unmount_drive "$dir" || true; done
  for loop in "${drive_loops[@]}"; do losetup -d "$loop" 2>/dev/null || true; done
  drive_mounts=()
  drive_loops=()
}
