#!/usr/bin/env bash
# The real program under a real window manager, backing up onto an NTFS drive
# as Windows sees it (lowntfs-3g with windows_names and ignore_case, on an
# image in a temporary file): refused file and folder names, letter-case
# twins, non-ASCII and decomposed names, files of 1975 and 2099, a 300 MB
# file. Every file the drive can hold must arrive byte-exact with its time,
# the pass must finish, and a second run must copy nothing and ask nothing.
# Without FUSE or the NTFS tools: one SKIP line, code 77.
set -euo pipefail
. "$(dirname "$0")/../../scripts/x_session.sh"
export PATH="$PATH:/usr/sbin:/sbin"
exe=$1
skip() { echo "SKIP: smoke ntfs run: $*"; exit 77; }
[ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no usable /dev/fuse"
for tool in mkntfs lowntfs-3g fusermount; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

work=$(mktemp -d)
drive="$work/drive"
cleanup() {
  kill ${app_pid:-} ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
  mountpoint -q "$drive" 2>/dev/null && { fusermount -u "$drive" 2>/dev/null || umount -l "$drive"; }
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && cat "$work/stderr"; exit 1; }

# Room for the files twice over: the free-space check of Start counts every
# listed byte, also on a run that has nothing left to copy.
truncate -s 720M "$work/ntfs.img"
mkntfs -F -Q -q "$work/ntfs.img" >/dev/null 2>&1 || fail "mkntfs failed"
mkdir -p "$drive"
lowntfs-3g -o windows_names,ignore_case "$work/ntfs.img" "$drive" || skip "the NTFS image cannot be mounted here"

src="$work/home/Docs"
mkdir -p "$work/bin" "$work/run" "$work/config" "$src/sub" "$src/b:dir/inner" "$src/Pics" "$src/pics"
chmod 700 "$work/run"
cp "$exe" "$work/bin/arvento"
printf 'plain\n' > "$src/a.txt"
printf 'refused\n' > "$src/a:b.txt"
printf 'refused\n' > "$src/what?.txt"
printf 'refused\n' > "$src/trail."
printf 'below a refused folder\n' > "$src/b:dir/x.txt"
printf 'deeper\n' > "$src/b:dir/inner/y.txt"
printf 'upper\n' > "$src/Index.html"
printf 'lower\n' > "$src/index.html"
printf 'upper folder\n' > "$src/Pics/one.txt"
printf 'lower folder\n' > "$src/pics/two.txt"
printf 'non-ASCII\n' > "$src/caf$(printf '\xc3\xa9') $(printf '\xc3\xb1').txt"
printf 'decomposed\n' > "$src/e$(printf '\xcc\x81')t$(printf '\xc3\xa9').txt"
printf 'old\n' > "$src/sub/y1975.txt"
printf 'future\n' > "$src/sub/y2099.txt"
head -c 300000000 /dev/urandom > "$src/sub/big.bin"
touch -d '1975-03-04 05:06:08' "$src/sub/y1975.txt"
touch -d '2099-06-07 08:09:10' "$src/sub/y2099.txt"
touch -d '2021-06-01 10:00:00' "$src/sub/big.bin"
id=6A1D2C3B-4E5F-4061-8273-94A5B6C7D8E9
printf '[%s]\r\nsetname=Docs\r\nsource=%s\r\nsub=yes\r\nfilter=*.*\r\ndestination=%s\r\n' \
  "$id" "$src" "$drive" > "$work/bin/arvento.ini"

export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home-user"
mkdir -p "$HOME"
start_x_session "$work"


# One run through the keyboard: the set, its context menu, Run, Start; Close
# once the pass has ended (Close is enabled only then). Any other window that
# shows up meanwhile (a question, an error) fails the run.
run_once() {
  "$work/bin/arvento" 2>"$work/stderr" &
  app_pid=$!
  main=$(wait_for '^Arvento 2\.3$' 30) || fail "the main window did not appear"
  sleep 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  run=
  for _ in $(seq 5); do
    xdotool key Home key Menu
    sleep 0.5
    xdotool key r
    run=$(wait_for '^Docs$' 5) && break
    xdotool key Escape || true
  done
  [ -n "$run" ] || fail "the run window did not open"
  sleep 1
  xdotool key alt+s
  for _ in $(seq 1200); do
    for title in Warning Error Information 'Arvento 2\.3 '; do
      [ -z "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -v "^$main\$" | head -n 1)" ] \
        || { [ -z "${ARVENTO_SMOKE_SHOT:-}" ] || import -window root "$ARVENTO_SMOKE_SHOT" 2>/dev/null
             fail "a message box appeared: $title"; }
    done
    xdotool key alt+c
    sleep 0.2
    [ -z "$(window '^Docs$')" ] && break
  done
  [ -z "$(window '^Docs$')" ] || fail "the pass did not end"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key alt+F4
  for _ in $(seq 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || fail "the program did not exit with code 0"
}

snapshot() { (cd "$drive" && find . -type f -printf '%i %s %T@ %p\n' | sort); }

run_once
bak="$drive/Docs"
# What the drive can hold arrives byte-exact with its time.
for f in a.txt "caf$(printf '\xc3\xa9') $(printf '\xc3\xb1').txt" "e$(printf '\xcc\x81')t$(printf '\xc3\xa9').txt" \
         Index.html Pics/one.txt sub/y1975.txt sub/y2099.txt sub/big.bin; do
  cmp -s "$src/$f" "$bak/$f" || fail "$f is not backed up byte-exact"
  # Times in two-second steps, as the program compares them.
  s=$(stat -c %Y "$src/$f"); b=$(stat -c %Y "$bak/$f"); d=$(( s - b ))
  [ "$d" -ge 0 ] && [ "$d" -le 1 ] || fail "$f has time $b, source $s"
done
# What it cannot hold is not there, and no copy holds another file's data.
for f in 'a:b.txt' 'what?.txt' 'trail.' 'b:dir'; do
  [ ! -e "$bak/$f" ] || fail "$f should not be on the drive"
done
grep -qx upper "$bak/index.html" || fail "the letter-case twin overwrote the first"
[ ! -e "$bak/pics/two.txt" ] && [ ! -e "$bak/Pics/two.txt" ] || fail "the twin folder's file was backed up"
[ -z "$(find "$drive" -name '.~arvento-*')" ] || fail "temporary files were left on the drive"

# A second run copies nothing and asks nothing.
before=$(snapshot)
run_once
[ "$before" = "$(snapshot)" ] || fail "the second run changed the drive"
echo "smoke ntfs run: ok"
