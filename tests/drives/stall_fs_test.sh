#!/usr/bin/env bash
# The stalling pass-through file system the slow-drive tests and the benchmark
# stand on: what is written through it lands in the backing directory, a held
# write keeps its writer waiting (and says so in the control directory) while
# lookups go on, releasing it finishes the copy byte for byte, a held lookup
# holds stat, and no-size (or -o nosize) makes the share report no blocks.
# Unmounted on every way out. Where FUSE cannot be used here, one SKIP line
# and code 77.
#
# Usage: stall_fs_test.sh STALL_FS
set -uo pipefail
stall_fs=$1

skip() { echo "SKIP: stall_fs: $*"; exit 77; }
[ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no usable /dev/fuse"
command -v fusermount3 >/dev/null || skip "fusermount3 is not installed"

work=$(mktemp -d)
back=$work/back mnt=$work/mnt ctl=$work/control
mkdir "$back" "$mnt" "$ctl"
fs_pid= cp_pid= stat_pid=
cleanup() {
  # Let every held operation go first: a busy mount cannot be unmounted.
  rm -f "$ctl"/hold-* "$ctl/stall-write-once-ms"
  local p
  for p in "$cp_pid" "$stat_pid"; do
    [ -n "$p" ] && { kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; }
  done
  if mountpoint -q "$mnt" 2>/dev/null; then
    fusermount3 -u "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null
  fi
  [ -n "$fs_pid" ] && { kill "$fs_pid" 2>/dev/null; wait "$fs_pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() { echo "FAIL: $*"; [ -s "$work/fs.log" ] && cat "$work/fs.log"; exit 1; }

# Polls a condition (a state, not a time limit); the cap only keeps a broken
# file system from hanging the suite.
wait_until() {
  local _
  for _ in $(seq 600); do "$@" && return 0; sleep 0.05; done
  return 1
}
# Alive and not yet a zombie waiting for this shell to collect it.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 1)
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
stopped() { ! running "$1"; }
held_has() { grep -qxF -- "$1" "$ctl/held" 2>/dev/null; }
# A call through the mount, failed instead of hanging when the fs does not answer.
through() { timeout 30 "$@"; }

# In the foreground of a background job, so its exit is seen here.
"$stall_fs" "$back" "$mnt" "$ctl" -f 2>"$work/fs.log" &
fs_pid=$!
if ! wait_until mountpoint -q "$mnt"; then
  if stopped "$fs_pid" && grep -qiE 'permitted|permission denied|fusermount' "$work/fs.log"; then
    skip "cannot mount here: $(head -n 1 "$work/fs.log")"
  fi
  fail "stall_fs did not mount"
fi

# Written through the mount, found in the backing directory, read back.
printf 'through the mount\n' >"$mnt/a.txt" || fail "cannot write through the mount"
[ "$(cat "$back/a.txt" 2>/dev/null)" = "through the mount" ] || fail "the write did not land in the backing directory"
[ "$(through cat "$mnt/a.txt")" = "through the mount" ] || fail "cannot read back through the mount"
through mkdir "$mnt/d" && through mv "$mnt/a.txt" "$mnt/d/b.txt" || fail "mkdir or rename failed"
[ -f "$back/d/b.txt" ] && [ ! -e "$back/a.txt" ] || fail "the rename did not reach the backing directory"

# A held write: cp stays blocked, held names the write, lookups still answer.
head -c 1048576 /dev/urandom >"$work/src.bin"
touch "$ctl/hold-write"
cp "$work/src.bin" "$mnt/big.bin" &
cp_pid=$!
wait_until held_has "write /big.bin" || fail "held never named the write (held: $(cat "$ctl/held" 2>/dev/null))"
running "$cp_pid" || fail "cp finished although every write is held"
through stat "$mnt/d/b.txt" >/dev/null || fail "a lookup was blocked by the held write"
through ls "$mnt" >/dev/null || fail "a listing was blocked by the held write"
size=$(stat -c %s "$back/big.bin" 2>/dev/null || echo missing)
[ "$size" = 0 ] || fail "the held write reached the backing file (size $size)"
running "$cp_pid" || fail "cp finished although every write is held"

# Released: cp ends well with the same bytes, and nothing is held any more.
rm "$ctl/hold-write"
wait "$cp_pid"; rc=$?; cp_pid=
[ "$rc" = 0 ] || fail "cp failed after the write was released (code $rc)"
cmp -s "$work/src.bin" "$back/big.bin" || fail "the copy through the mount differs"
wait_until test ! -e "$ctl/held" || fail "held stayed after the release"

# A held lookup holds stat the same way.
touch "$ctl/hold-lookup"
stat "$mnt/big.bin" >/dev/null &
stat_pid=$!
wait_until held_has "getattr /big.bin" || fail "held never named the lookup (held: $(cat "$ctl/held" 2>/dev/null))"
running "$stat_pid" || fail "stat finished although lookups are held"
rm "$ctl/hold-lookup"
wait "$stat_pid"; rc=$?; stat_pid=
[ "$rc" = 0 ] || fail "stat failed after the lookup was released"

# The one-time stall is taken by the next write and only once.
echo 20 >"$ctl/stall-write-once-ms"
printf 'once\n' >"$mnt/once.txt" || fail "the stalled write failed"
[ ! -e "$ctl/stall-write-once-ms" ] || fail "the one-time stall was not taken by the write"
[ "$(cat "$back/once.txt")" = once ] || fail "the stalled write did not land"

# A share that reports no size.
read -r total free avail < <(through stat -f -c '%b %f %a' "$mnt")
[ "${total:-0}" -gt 0 ] || fail "statfs reports no blocks without no-size"
touch "$ctl/no-size"
read -r total free avail < <(through stat -f -c '%b %f %a' "$mnt")
[ "$total $free $avail" = "0 0 0" ] || fail "no-size: statfs reports $total total, $free free, $avail available"
rm "$ctl/no-size"

# Unmounted, the process ends by itself and the backing files stay.
fusermount3 -u "$mnt" || fail "fusermount3 -u failed"
wait_until stopped "$fs_pid" || fail "stall_fs did not end after the unmount"
wait "$fs_pid"; rc=$?; fs_pid=
[ "$rc" = 0 ] || fail "stall_fs ended with code $rc"
[ -f "$back/d/b.txt" ] && cmp -s "$work/src.bin" "$back/big.bin" || fail "backing files lost at the unmount"

# Mounted with -o nosize, the share reports no size from the start.
"$stall_fs" "$back" "$mnt" "$ctl" -f -o nosize 2>"$work/fs.log" &
fs_pid=$!
wait_until mountpoint -q "$mnt" || fail "stall_fs -o nosize did not mount"
read -r total free avail < <(through stat -f -c '%b %f %a' "$mnt")
[ "$total $free $avail" = "0 0 0" ] || fail "-o nosize: statfs reports $total total, $free free, $avail available"
[ "$(through cat "$mnt/d/b.txt")" = "through the mount" ] || fail "-o nosize: cannot read through the mount"
fusermount3 -u "$mnt" || fail "fusermount3 -u failed"
wait "$fs_pid"; rc=$?; fs_pid=
[ "$rc" = 0 ] || fail "stall_fs -o nosize ended with code $rc"
echo "stall_fs: ok"
