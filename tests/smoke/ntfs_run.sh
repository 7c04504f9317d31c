#!/usr/bin/env bash
# The real program under a real window manager, backing up onto an NTFS drive
# as Windows sees it (lowntfs-3g with windows_names and ignore_case, on an
# image in a temporary file): refused file and folder names, letter-case
# twins, non-ASCII and decomposed names, files of 1975 and 2099, a 300 MB
# file. Every file the drive can hold must arrive byte-exact with its time,
# the pass must finish, and a second run must copy nothing and ask nothing.
# Without FUSE or the NTFS tools: one SKIP line, code 77.
set -euo pipefail
. "$(dirname "$0")/../support/program.sh"
. "$(dirname "$0")/../support/keyboard.sh"
. "$(dirname "$0")/../support/drive_images.sh"
exe=$1
skip() { echo "SKIP: smoke ntfs run: $*"; exit 77; }
fuse_usable || skip "no usable /dev/fuse"
if tool=$(drive_tool_missing ntfs-nocase); then skip "$tool is not installed"; fi

make_work_dir
drive="$work/drive"

# Room for the files twice over: the free-space check of Start counts every
# listed byte, also on a run that has nothing left to copy.
make_drive_image ntfs-nocase "$work/ntfs.img" 720M || fail "mkntfs failed"
mount_drive_image ntfs-nocase "$work/ntfs.img" "$drive" || skip "the NTFS image cannot be mounted here"

src="$work/home/Docs"
program_home "$work" "$exe"
mkdir -p "$src/sub" "$src/b:dir/inner" "$src/Pics" "$src/pics"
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
set_file_section 6A1D2C3B-4E5F-4061-8273-94A5B6C7D8E9 Docs "$src" "$drive" > "$app_ini"
start_x_session "$work"

# Any other window that shows up during a run (a question, an error) fails it.
no_message_box() {
  local title
  for title in Warning Error Information 'Arvento 2\.3 '; do
    [ -z "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -v "^$main\$" | head -n 1)" ] \
      || { [ -z "${ARVENTO_SMOKE_SHOT:-}" ] || import -window root "$ARVENTO_SMOKE_SHOT" 2>/dev/null
           fail "a message box appeared: $title"; }
  done
}

# One run through the keyboard: the set, its context menu, Run, Start; Close
# once the pass has ended (Close is enabled only then).
run_once() {
  start_program "$work/stderr"
  wait_main_window 30 || fail "the main window did not appear"
  open_run_window '^Docs$' 5 || fail "the run window did not open"
  sleep 1
  xdotool key alt+s
  close_run_window '^Docs$' 1200 0.2 no_message_box || fail "the pass did not end"
  quit_program || fail "Alt+F4 did not end the program"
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
