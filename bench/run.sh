#!/usr/bin/env bash
# Benchmarks Arvento against the tools people would otherwise use, on the same
# trees in the same run: the status of a set against `rsync -a --dry-run`, the
# run window's listing next to `find`, runs against `rsync -a` / `cp` followed
# by `sync`, and the large-file run against a bare 4097-byte read/write loop.
#
#   bash bench/run.sh          the table
#   bash bench/run.sh --tsv    only the rows, tab-separated, on standard output
#   bash bench/run.sh --large  also the million-file cases (or BENCH_LARGE=1)
#   bash bench/run.sh --only responsiveness
#                              only the responsiveness rows (20 to 22), quickly
#
# Installs the Debian packages it needs (only those missing), builds the
# benchmark programs into ./build-bench, makes the fixture trees in a temporary
# directory (removed at the end) and runs every case BENCH_ROUNDS times
# (default 5), alternating with its peers, reporting medians. Progress goes to
# standard error.
#
# The large mode adds, on two trees of 1,000,000 files (one of 1,000
# directories, one shaped like a home directory) and on 100,000 files of 4 KiB,
# BENCH_LARGE_ROUNDS rounds each (default 3): listing next to `find`, status
# next to `rsync -a --dry-run` (also with a cold page cache where the
# benchmark may drop it: root, and the kernel's switch writable), a run next
# to `rsync -a` + `sync`, and a whole pass over the first tree. It needs about
# 25 GB in the temporary directory and takes half an hour or more.
#
# The responsiveness rows (after the others, or alone with --only) run the real
# program under Xvfb and openbox on destinations that stop answering for a
# while (stall_fs, sshfs to a private sshd, fusefat) and report the longest
# time its event loop stayed silent, by window-manager pings (ping_probe).
# They need /dev/fuse, and root for the sshd; where those are missing the rows
# say they were left out.
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/support/program.sh
. tests/support/keyboard.sh
. tests/support/drive_images.sh

tsv=0
large=${BENCH_LARGE:-0}
only=
usage() { echo "usage: bash bench/run.sh [--tsv] [--large] [--only responsiveness]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --tsv) tsv=1 ;;
    --large) large=1 ;;
    --only) [ $# -ge 2 ] || usage; only=$2; shift ;;
    --only=*) only=${1#--only=} ;;
    *) usage ;;
  esac
  shift
done
case "$only" in "" | responsiveness) ;; *) usage ;; esac
[ "$large" = 1 ] || large=0

# Figures in one form whatever the user's locale (and a UTF-8 one for Qt).
export LC_ALL=C.UTF-8
rounds=${BENCH_ROUNDS:-5}

say() { echo "bench: $*" >&2; }

# --- packages and build -----------------------------------------------------------
bash scripts/install-missing.sh --group building --group bench >&2

say "building"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARVENTO_BUILD_TESTS=OFF >&2
if [ "$only" = responsiveness ]; then
  cmake --build build-bench -j "$jobs" --target arvento ping_probe stall_fs >&2
else
  cmake --build build-bench -j "$jobs" --target arvento_bench raw_copy arvento ping_probe stall_fs >&2
fi
bench=$PWD/build-bench/bench/arvento_bench
raw_copy=$PWD/build-bench/bench/raw_copy
program=$PWD/build-bench/arvento
ping_probe=$PWD/build-bench/bench/ping_probe
stall_fs=$PWD/build-bench/bench/stall_fs

# --- fixtures ---------------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/arvento-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
log=$work/bench.log

# --- 20 to 22: responsiveness ------------------------------------------------------
# The real program under Xvfb and openbox, driven by the keyboard as a user
# would (the run set from the context menu, Start, Close), backing up a tree
# of BENCH_RESP_FILES files (default 2,000) onto a destination that stops
# answering for a while: (20) stall_fs over a temporary directory with one
# write held 4 s, (21) sshfs to a private sshd on the loopback whose processes
# are stopped 10 s mid-copy, (22) a FAT32 image through fusefat, which is slow
# by itself and reports no size (a program whose free-space check refuses
# such a drive gets "refused" in that row). ping_probe pings the main window from the start (the start-up
# status check) until the run window shows, then the run window until it
# closes; each row is the longest time a ping waited, that is, the longest the
# program's event loop stayed silent. BENCH_RESP_ROUNDS rounds (default 1),
# the median of each round's longest. Appends its rows to $1 and a note to $2.
# Runs in a subshell of its own, so its display, mounts, sshd and traps end
# with it; a case that cannot run here says so in its row.
responsiveness() (
  set +e
  rows_out=$1 notes_out=$2
  files=${BENCH_RESP_FILES:-2000}
  resp_rounds=${BENCH_RESP_ROUNDS:-1}
  R=$work/resp
  mkdir -p "$R"
  rlog=$R/resp.log
  names=("20 longest silence, stall_fs, one write stalled 4 s, ms"
    "21 longest silence, sshfs, server stopped 10 s mid-copy, ms"
    "22 longest silence, fusefat FAT32 image, ms")
  kinds=(stall sshfs fat)
  made_privsep=0 sshd_pid= app_pid= main_probe= run_probe= wm_pid= xvfb_pid=
  mounts=()

  left_out() { printf '%s\tleft out\t-\t-\t<= 100 ms\t-\n' "$1" >>"$rows_out"; }
  all_left_out() {
    say "responsiveness left out: $1"
    local n
    for n in "${names[@]}"; do left_out "$n"; done
    printf 'Cases 20 to 22 were left out: %s.\n' "$1" >>"$notes_out"
    exit 0
  }
  # The sshd listening here and every process it forked for the connection.
  sshd_tree() {
    local p=$1 c
    echo "$p"
    for c in $(pgrep -P "$p"); do sshd_tree "$c"; done
  }
  stop_app() {
    local p
    for p in $run_probe $main_probe; do kill -TERM "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    run_probe= main_probe=
    if [ -n "$app_pid" ]; then
      kill -CONT "$app_pid" 2>/dev/null; kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null
      app_pid=
    fi
  }
  cleanup() {
    rm -f "$R"/sf-ctl/hold-* "$R/sf-ctl/stall-write-once-ms" 2>/dev/null
    [ -n "$sshd_pid" ] && kill -CONT $(sshd_tree "$sshd_pid") 2>/dev/null
    stop_app
    local m
    for m in "${mounts[@]}"; do unmount_drive "$m"; done
    release_drives
    if [ -n "$sshd_pid" ]; then kill $(sshd_tree "$sshd_pid") 2>/dev/null; wait "$sshd_pid" 2>/dev/null; fi
    [ "$made_privsep" = 1 ] && rmdir /run/sshd 2>/dev/null
    kill ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null
    wait 2>/dev/null
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM HUP

  # What every case needs: FUSE and the X session.
  fuse_usable || all_left_out "no usable /dev/fuse"
  for tool in fusermount3 Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || all_left_out "$tool is not installed"
  done
  [ -x "$ping_probe" ] && [ -x "$stall_fs" ] && [ -x "$program" ] || all_left_out "ping_probe, stall_fs or arvento was not built"

  say "responsiveness: a tree of $files files"
  src=$R/home/Tree
  mkdir -p "$src"
  head -c 16384 /dev/urandom >"$R/block"
  # 50 files a folder, of 1 to 16 KiB.
  made=0
  for ((d = 0; made < files; d++)); do
    mkdir -p "$src/d$d"
    for ((f = 0; f < 50 && made < files; f++, made++)); do
      head -c $((1024 + (made * 7919) % 15360)) "$R/block" >"$src/d$d/f$f.dat"
    done
  done
  program_home "$R" "$program"
  start_x_session "$R"

  # Files copied so far, counted where the drive keeps them (not through the
  # mount, which would compete with the program for it).
  copied() { find "$1" -type f ! -name '.*' 2>/dev/null | wc -l; }

  # Ended, or a zombie not collected yet.
  gone() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 1)
    [ -z "$state" ] || [ "$state" = Z ]
  }
  # The program or the display ended under the run: no use waiting on keys.
  broken() {
    if gone "$xvfb_pid"; then reason="the X server ended"; return 0; fi
    if gone "$app_pid"; then reason="the program ended"; return 0; fi
    return 1
  }

  # A message box (its kind as title, or an error escaped to the program's
  # title) means the run did not go as a user's would.
  message_box() {
    [ -n "$(window '^(Error|Warning|Information|Confirmation)$')" ] ||
      [ "$(xdotool search --onlyvisible --name '^Arvento 2\.3$' 2>/dev/null | wc -l)" -gt 1 ]
  }
  # The guards of the keyboard's loops (tests/support/keyboard.sh): a broken
  # run gives up with its reason.
  going() { ! broken; }
  starting() {
    broken && return 1
    if message_box; then
      # Start refused the run: a free-space check taking a drive that
      # reports no size for a full one does.
      outcome=refused reason="Start showed a message box instead of starting the pass"
      [ "$(stat -f -c %b "$drive" 2>/dev/null)" = 0 ] && reason="$reason; the drive reports no size (0 blocks)"
      return 1
    fi
  }
  # A message box fails the run.
  closing() {
    broken && return 1
    if message_box; then reason="a message box showed"; return 1; fi
  }

  # One run onto $1 (the mount); $2 is where the copies are counted during
  # the run ("" for none), $3 what happens mid-copy (none, stall, sshd).
  # Sets result to "<start-up ms> <run window ms> <files copied>", or reason
  # and returns 1. (Not in a subshell: the processes it starts stay known.)
  one_run() {
    local drive=$1 count_dir=$2 action=$3 main run i n=0
    result= reason= outcome=failed
    : >"$R/main.ms"; : >"$R/run.ms"
    set_file_section 5D0C6B2A-3E4F-4A1B-9C8D-7E6F5A4B3C2D Tree "$src" "$drive" >"$app_ini"
    start_program "$rlog"
    "$ping_probe" -q -p "$app_pid" -n '^Arvento 2\.3$' >"$R/main.ms" 2>>"$rlog" &
    main_probe=$!
    wait_main_window 120 || { reason="the main window did not show"; return 1; }
    open_run_window '^Tree$' 60 going || { broken || reason="the run window did not open"; return 1; }
    # The run window is pinged from here on; the main window's probe ends
    # once the other has begun, so no moment goes unwatched.
    "$ping_probe" -q "$run" >"$R/run.ms" 2>>"$rlog" &
    run_probe=$!
    sleep 0.1
    kill -TERM "$main_probe"; wait "$main_probe"; main_probe=
    start_pass starting || { [ -n "$reason" ] || reason="Start did not start the pass"; return 1; }
    if [ "$action" != none ]; then
      # Mid-copy: once a tenth of the files are there.
      for i in $(seq 6000); do
        n=$(copied "$count_dir"); [ "$n" -ge $((files / 10)) ] && break
        [ -z "$(window '^Tree$')" ] && break
        broken && return 1
        sleep 0.1
      done
      case $action in
        stall)
          echo 4000 >"$R/sf-ctl/stall-write-once-ms"
          say "responsiveness: one write stalled 4 s after $n files" ;;
        sshd)
          say "responsiveness: sshd stopped 10 s after $n files"
          local pids
          pids=$(sshd_tree "$sshd_pid")
          kill -STOP $pids; sleep 10; kill -CONT $pids ;;
      esac
    fi
    close_run_window '^Tree$' 4800 0.25 closing || { [ -n "$reason" ] || reason="the run window did not close"; return 1; }
    kill -TERM "$run_probe" 2>/dev/null; wait "$run_probe"; run_probe=
    if [ "$action" = stall ] && [ -e "$R/sf-ctl/stall-write-once-ms" ]; then
      reason="the pass ended before the stalled write"; return 1
    fi
    quit_program
    stop_app
    result="$(cat "$R/main.ms") $(cat "$R/run.ms") $(copied "$drive/Tree")"
  }

  # Makes the destination of a kind, runs the rounds on it, appends its row.
  for k in 0 1 2; do
    kind=${kinds[$k]} name=${names[$k]}
    : >"$R/$kind.ms"
    reason= outcome="left out"
    for ((round = 0; round < resp_rounds; round++)); do
      outcome="left out"
      case $kind in
        stall)
          rm -rf "$R/sf-back"; mkdir -p "$R/sf-back" "$R/sf-mnt" "$R/sf-ctl"
          "$stall_fs" "$R/sf-back" "$R/sf-mnt" "$R/sf-ctl" 2>>"$rlog" || { reason="stall_fs did not mount"; break; }
          mounts+=("$R/sf-mnt"); drive=$R/sf-mnt count_dir=$R/sf-back/Tree action=stall ;;
        sshfs)
          if [ -z "$sshd_pid" ]; then
            command -v sshfs >/dev/null && [ -x /usr/sbin/sshd ] || { reason="sshfs or openssh-server is not installed"; break; }
            case $R in *,*) reason="the temporary directory's name holds a comma"; break ;; esac
            if [ ! -d /run/sshd ]; then
              # sshd wants its privilege separation directory, which its service makes.
              mkdir -m 755 /run/sshd 2>/dev/null && made_privsep=1 || { reason="cannot make /run/sshd (not root?)"; break; }
            fi
            mkdir -p "$R/ssh" "$R/ssh-remote" "$R/ssh-mnt"
            ssh-keygen -q -t ed25519 -N '' -f "$R/ssh/host_key" </dev/null
            ssh-keygen -q -t ed25519 -N '' -f "$R/ssh/user_key" </dev/null
            cp "$R/ssh/user_key.pub" "$R/ssh/authorized_keys"
            for _ in $(seq 10); do
              port=$((20000 + RANDOM % 40000))
              printf '%s\n' "Port $port" "ListenAddress 127.0.0.1" "HostKey $R/ssh/host_key" \
                "AuthorizedKeysFile $R/ssh/authorized_keys" "PidFile none" "PermitRootLogin prohibit-password" \
                "PasswordAuthentication no" "KbdInteractiveAuthentication no" "UsePAM no" "StrictModes no" \
                "Subsystem sftp internal-sftp" "LogLevel INFO" >"$R/ssh/sshd_config"
              : >"$R/ssh/sshd.log"
              /usr/sbin/sshd -D -e -f "$R/ssh/sshd_config" 2>"$R/ssh/sshd.log" &
              sshd_pid=$!
              for _ in $(seq 100); do
                grep -q 'Server listening' "$R/ssh/sshd.log" && break
                kill -0 "$sshd_pid" 2>/dev/null || break
                sleep 0.1
              done
              grep -q 'Server listening' "$R/ssh/sshd.log" && break
              kill "$sshd_pid" 2>/dev/null; wait "$sshd_pid" 2>/dev/null; sshd_pid=
            done
            [ -n "$sshd_pid" ] || { reason="the private sshd did not start ($(tail -n 1 "$R/ssh/sshd.log"))"; break; }
            echo "[127.0.0.1]:$port $(cut -d ' ' -f 1,2 "$R/ssh/host_key.pub")" >"$R/ssh/known_hosts"
          fi
          rm -rf "$R/ssh-remote"; mkdir -p "$R/ssh-remote"
          sshfs -F /dev/null -p "$port" -o IdentityFile="$R/ssh/user_key" -o IdentitiesOnly=yes \
            -o UserKnownHostsFile="$R/ssh/known_hosts" -o GlobalKnownHostsFile=/dev/null \
            -o StrictHostKeyChecking=yes -o BatchMode=yes \
            "root@127.0.0.1:$R/ssh-remote" "$R/ssh-mnt" 2>>"$rlog" || { reason="sshfs did not mount"; break; }
          mounts+=("$R/ssh-mnt"); drive=$R/ssh-mnt count_dir=$R/ssh-remote/Tree action=sshd ;;
        fat)
          ! drive_tool_missing fat >/dev/null || { reason="fusefat or dosfstools is not installed"; break; }
          make_drive_image fat "$R/fat.img" 256M 2>>"$rlog" || { reason="cannot make the FAT32 image"; break; }
          mount_drive_image fat "$R/fat.img" "$R/fat-mnt" || { reason="fusefat did not mount"; break; }
          drive=$R/fat-mnt count_dir= action=none ;;
      esac
      for _ in $(seq 100); do mountpoint -q "$drive" && break; sleep 0.1; done
      mountpoint -q "$drive" || { reason="$kind did not mount"; break; }
      say "responsiveness: $kind, round $((round + 1))"
      one_run "$drive" "$count_dir" "$action"
      status=$?
      stop_app
      unmount_drive "$drive"
      if [ "$status" != 0 ]; then
        # What the probes saw until then, for the note.
        if [ -s "$R/main.ms" ]; then
          reason="$reason (longest silence until then: $(cat "$R/main.ms") ms at start-up"
          [ -s "$R/run.ms" ] && reason="$reason, $(cat "$R/run.ms") ms in the run window"
          reason="$reason)"
        fi
        break
      fi
      read -r m r n <<<"$result"
      say "responsiveness: $kind: longest silence $m ms at start-up, $r ms in the run window; $n files copied"
      [ "$n" = "$files" ] || { outcome=failed reason="$n of $files files were copied"; break; }
      printf '%s %s\n' "$m" "$r" >>"$R/$kind.round"
      awk -v m="$m" -v r="$r" 'BEGIN { print (m > r ? m : r) }' >>"$R/$kind.ms"
    done
    if [ -n "$reason" ]; then
      say "responsiveness: $kind: $outcome: $reason"
      printf '%s\t%s\t-\t-\t<= 100 ms\t-\n' "$name" "$outcome" >>"$rows_out"
      verb="was left out"
      [ "$outcome" = "left out" ] || verb=$outcome
      printf 'Case %s %s: %s.\n' "${name%% *}" "$verb" "$reason" >>"$notes_out"
      continue
    fi
    g=$(sort -g "$R/$kind.ms" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    awk -v c="$name" -v g="$g" 'BEGIN { printf "%s\t%.1f\t-\t-\t<= 100 ms\t%s\n", c, g, (g <= 100 ? "yes" : "no") }' >>"$rows_out"
    printf '%s %s\n' "$kind" "$(awk '{ printf "%s%.1f / %.1f", (NR > 1 ? ", " : ""), $1, $2 }' "$R/$kind.round")" >>"$R/split"
  done
  if [ -s "$R/split" ]; then
    printf 'Cases 20 to 22, %d round(s) of %d files; longest silence at start-up / in the run window (ms): %s.\n' \
      "$resp_rounds" "$files" "$(awk '{ k = $1; $1 = ""; printf "%s%s%s", (NR > 1 ? "; " : ""), k, $0 }' "$R/split")" >>"$notes_out"
  fi
  # A case that could not run is in its row; only an interruption ends the bench.
  exit 0
)

# The rows as a table, with its header.
table() {
  {
    printf 'case\tours\tpeer\tratio\tgoal\tmet\n'
    cat "$1"
  } | awk -F '\t' '{ for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
      END { for (r = 1; r <= NR; r++) { line = ""
              for (i = 1; i <= 6; i++) line = line sprintf(i == 1 ? "%-*s" : "  %*s", w[i], cell[r, i])
              print line } }'
}

if [ "$only" = responsiveness ]; then
  : >"$work/rows"; : >"$work/notes"
  responsiveness "$work/rows" "$work/notes"
  if [ "$tsv" -eq 1 ]; then
    cat "$work/rows"
  else
    table "$work/rows"
    echo
    cat "$work/notes"
    printf 'Load average at the end: %s.\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
  fi
  exit 0
fi

say "making fixtures in $work"
mkdir "$work/status" "$work/small" "$work/big"
"$bench" fixture status "$work/status"
"$bench" fixture small "$work/small"
"$bench" fixture big "$work/big"
sync

# --- helpers ----------------------------------------------------------------------
# Seconds taken by a command (its output discarded).
elapsed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -n 1; }
field() { awk -v n="$1" '{ print $n }'; }
fail() { say "$*"; say "log: $(tail -n 20 "$log" 2>/dev/null)"; exit 1; }
# A fresh, empty destination whose deletion is already on the disk.
fresh() { rm -rf "$1"; mkdir "$1"; sync; }
ours() { "$bench" "$@" 2>>"$log"; }

rsync_dry() { rsync -a --dry-run "$1/" "$2/"; }
find_sizes() { find "$1" -type f -printf '%s\n'; }
rsync_run() { rsync -a "$1" "$2/"; sync; }
cp_run() { mkdir "$2/Docs"; cp "$1/big.bin" "$2/Docs/big.bin"; sync; }
raw_run() { mkdir "$2/Docs"; "$raw_copy" "$1/big.bin" "$2/Docs/big.bin"; sync; }

S=$work/status
src=$S/src/Docs

# Warm the page cache on both trees.
rsync_dry "$src" "$S/dst/Docs" >/dev/null
find_sizes "$S/dst/Docs" >/dev/null

# --- 1, 2: status -----------------------------------------------------------------
status_case() { # expected status code, output prefix, name
  local expect=$1 out=$2 name=$3 i line
  : >"$out.ours"; : >"$out.peer"; : >"$out.gap"
  for ((i = 0; i < rounds; i++)); do
    line=$(ours status "$src" "$S/dst" 1) || fail "status run failed"
    [ "$(echo "$line" | field 3)" = "$expect" ] || fail "status was $(echo "$line" | field 3), expected $expect"
    echo "$line" | field 1 >>"$out.ours"
    echo "$line" | field 2 >>"$out.gap"
    echo "$line" | awk -v c="$name" -v r="$i" '{ print $2, c, "round", r + 1, "at", $4, "ms" }' >>"$work/gaps"
    elapsed rsync_dry "$src" "$S/dst/Docs" >>"$out.peer"
  done
}
say "case 1: status, all current"
status_case 3 "$work/c1" "status"
say "case 2: status, one changed file in the last directory"
last=$src/d999/f99.dat
stamp=$(stat -c %Y "$last")
touch -m -d "@$((stamp + 2))" "$last"
status_case 2 "$work/c2" "status (one changed)"
touch -m -d "@$stamp" "$last"

# --- 3, 7: listing ----------------------------------------------------------------
say "case 3: run window listing"
: >"$work/c3.ours"; : >"$work/c3.peer"; : >"$work/c3.gap"; : >"$work/c7.rss"
for ((i = 0; i < rounds; i++)); do
  line=$(ours listing "$src" "$S/dst") || fail "listing failed"
  [ "$(echo "$line" | field 4)" = 100000 ] || fail "listed $(echo "$line" | field 4) files"
  echo "$line" | field 1 >>"$work/c3.ours"
  echo "$line" | field 2 >>"$work/c3.gap"
  echo "$line" | awk -v r="$i" '{ print $2, "listing round", r + 1, "at", $5, "ms" }' >>"$work/gaps"
  echo "$line" | field 3 >>"$work/c7.rss"
  elapsed find_sizes "$src" >>"$work/c3.peer"
done

# --- 4: run of small files --------------------------------------------------------
say "case 4: run of 10,000 files of 4 KiB"
M=$work/small
: >"$work/c4.ours"; : >"$work/c4.peer"
for ((i = 0; i < rounds; i++)); do
  fresh "$M/dst"
  line=$(ours run "$M/src/Docs" "$M/dst") || fail "run failed"
  [ "$(echo "$line" | field 4)" = 0 ] || fail "run left $(echo "$line" | field 4) entries"
  [ "$(find "$M/dst/Docs" -type f | wc -l)" = 10000 ] || fail "run did not copy every file"
  echo "$line" | field 1 >>"$work/c4.ours"
  fresh "$M/dst"
  elapsed rsync_run "$M/src/Docs" "$M/dst" >>"$work/c4.peer"
done
rm -rf "$M/dst"

# --- 5: run of one large file -----------------------------------------------------
say "case 5: run of one 1 GiB file"
B=$work/big
size=$(stat -c %s "$B/src/Docs/big.bin")
cat "$B/src/Docs/big.bin" >/dev/null
: >"$work/c5.ours"; : >"$work/c5.raw"; : >"$work/c5.cp"; : >"$work/c5.rsync"; : >"$work/c5.gap"
for ((i = 0; i < rounds; i++)); do
  fresh "$B/dst"
  line=$(ours run "$B/src/Docs" "$B/dst") || fail "run failed"
  [ "$(echo "$line" | field 4)" = 0 ] || fail "run left the file listed"
  if [ "$i" -eq 0 ]; then cmp -s "$B/src/Docs/big.bin" "$B/dst/Docs/big.bin" || fail "the copy differs"; fi
  echo "$line" | field 1 >>"$work/c5.ours"
  echo "$line" | field 2 >>"$work/c5.gap"
  echo "$line" | awk -v r="$i" '{ print $2, "1 GiB run round", r + 1, "at", $7, "ms" }' >>"$work/gaps"
  fresh "$B/dst"; elapsed raw_run "$B/src/Docs" "$B/dst" >>"$work/c5.raw"
  fresh "$B/dst"; elapsed cp_run "$B/src/Docs" "$B/dst" >>"$work/c5.cp"
  fresh "$B/dst"; elapsed rsync_run "$B/src/Docs" "$B/dst" >>"$work/c5.rsync"
done
rm -rf "$B/dst"

# --- 8 to 19: the large mode --------------------------------------------------------
if [ "$large" -eq 1 ]; then
  lrounds=${BENCH_LARGE_ROUNDS:-3}
  L=$work/large H=$work/home
  mkdir "$L" "$H" "$work/small100k"
  say "making the million-file trees (a few minutes)"
  "$bench" fixture large "$L"
  "$bench" fixture home "$H"
  "$bench" fixture small "$work/small100k" 100000
  sync
  lsrc=$L/src/Docs hsrc=$H/src/Home
  for tree in "$lsrc" "$hsrc"; do find_sizes "$tree" >/dev/null; done
  rsync_dry "$lsrc" "$L/dst/Docs" >/dev/null
  rsync_dry "$hsrc" "$H/dst/Home" >/dev/null

  # Listing: seconds, gap, RSS, for both trees.
  large_listing() { # source, destination root, output prefix, name
    local i line
    set -- "$1" "$3" "$4" "$2"
    : >"$2.ours"; : >"$2.peer"; : >"$2.gap"; : >"$2.rss"
    for ((i = 0; i < lrounds; i++)); do
      line=$(ours listing "$1" "$4") || fail "listing failed"
      [ "$(echo "$line" | field 4)" = 1000000 ] || fail "listed $(echo "$line" | field 4) files"
      echo "$line" | field 1 >>"$2.ours"
      echo "$line" | field 2 >>"$2.gap"
      echo "$line" | field 3 >>"$2.rss"
      echo "$line" | awk -v c="$3" -v r="$i" '{ print $2, c, "round", r + 1, "at", $5, "ms" }' >>"$work/gaps"
      elapsed find_sizes "$1" >>"$2.peer"
    done
  }
  say "case 8: listing 1M files in 1,000 directories"
  large_listing "$lsrc" "$L/dst" "$work/c8" "listing 1M"
  say "case 9: listing 1M files of the home-shaped tree"
  large_listing "$hsrc" "$H/dst" "$work/c9" "listing 1M home"

  large_status() { # source, destination root, output prefix, name
    local i line
    : >"$3.ours"; : >"$3.peer"; : >"$3.gap"
    for ((i = 0; i < lrounds; i++)); do
      line=$(ours status "$1" "$2" 1) || fail "status run failed"
      [ "$(echo "$line" | field 3)" = 3 ] || fail "status was $(echo "$line" | field 3), expected 3"
      echo "$line" | field 1 >>"$3.ours"
      echo "$line" | field 2 >>"$3.gap"
      echo "$line" | awk -v c="$4" -v r="$i" '{ print $2, c, "round", r + 1, "at", $4, "ms" }' >>"$work/gaps"
      elapsed rsync_dry "$1" "$2/$(basename "$1")" >>"$3.peer"
    done
  }
  say "case 12: status, 1M files all current"
  large_status "$lsrc" "$L/dst" "$work/c12" "status 1M"
  say "case 13: status, 1M files of the home-shaped tree all current"
  large_status "$hsrc" "$H/dst" "$work/c13" "status 1M home"

  # Cold: only where the page cache can really be dropped.
  drop_cache() { sync && { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; }
  cold=0
  if [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ] && drop_cache; then cold=1; fi
  : >"$work/c15.ours"; : >"$work/c15.peer"
  if [ "$cold" -eq 1 ]; then
    say "case 15: status, 1M files, cold page cache"
    for ((i = 0; i < lrounds; i++)); do
      line=$(ours status "$lsrc" "$L/dst" 1 cold) || fail "cold status run failed"
      [ "$(echo "$line" | field 3)" = 3 ] || fail "status was $(echo "$line" | field 3), expected 3"
      echo "$line" | field 1 >>"$work/c15.ours"
      drop_cache || fail "the page cache could not be dropped"
      elapsed rsync_dry "$lsrc" "$L/dst/Docs" >>"$work/c15.peer"
    done
  else
    say "case 15 left out: the page cache cannot be dropped here"
  fi

  say "case 16: run of 100,000 files of 4 KiB"
  M=$work/small100k
  : >"$work/c16.ours"; : >"$work/c16.peer"; : >"$work/c16.gap"; : >"$work/c16.rss"
  for ((i = 0; i < lrounds; i++)); do
    fresh "$M/dst"
    line=$(ours run "$M/src/Docs" "$M/dst") || fail "run failed"
    [ "$(echo "$line" | field 4)" = 0 ] || fail "run left $(echo "$line" | field 4) entries"
    [ "$(find "$M/dst/Docs" -type f | wc -l)" = 100000 ] || fail "run did not copy every file"
    echo "$line" | field 1 >>"$work/c16.ours"
    echo "$line" | field 2 >>"$work/c16.gap"
    echo "$line" | field 3 >>"$work/c16.rss"
    echo "$line" | awk -v r="$i" '{ print $2, "100k run round", r + 1, "at", $7, "ms" }' >>"$work/gaps"
    fresh "$M/dst"
    elapsed rsync_run "$M/src/Docs" "$M/dst" >>"$work/c16.peer"
  done
  rm -rf "$M"

  say "case 17: a whole pass over the 1M-file tree"
  P=$work/pass
  : >"$work/c17.ours"; : >"$work/c17.peer"; : >"$work/c17.gap"; : >"$work/c17.rss"
  for ((i = 0; i < lrounds; i++)); do
    fresh "$P"
    line=$(ours run "$lsrc" "$P") || fail "run failed"
    [ "$(echo "$line" | field 4)" = 0 ] || fail "run left $(echo "$line" | field 4) entries"
    echo "$line" | field 1 >>"$work/c17.ours"
    echo "$line" | field 2 >>"$work/c17.gap"
    echo "$line" | field 3 >>"$work/c17.rss"
    echo "$line" | awk -v r="$i" '{ print $2, "1M pass round", r + 1, "at", $7, "ms" }' >>"$work/gaps"
    if [ "$i" -eq 0 ]; then
      [ "$(find "$P/Docs" -type f | wc -l)" = 1000000 ] || fail "the pass did not copy every file"
    fi
    fresh "$P"
    elapsed rsync_run "$lsrc" "$P" >>"$work/c17.peer"
  done
  rm -rf "$P"
fi

# --- the table --------------------------------------------------------------------
m() { median <"$work/$1"; }
rows=$work/rows
: >"$rows"
# case, ours, peer, ratio ours/peer, goal, met (yes/no; "-" for figures only reported)
ratio_row() { # case ours peer limit(<= ratio)
  awk -v c="$1" -v o="$2" -v p="$3" -v l="$4" 'BEGIN {
    r = o / p; printf "%s\t%.3f\t%.3f\t%.3f\t<= %.2f x peer\t%s\n", c, o, p, r, l, (r <= l ? "yes" : "no") }' >>"$rows"
}
ratio_row "1 status, 100k files all current, s (peer rsync -n)" "$(m c1.ours)" "$(m c1.peer)" 0.70
ratio_row "2 status, 100k files one changed, s (peer rsync -n)" "$(m c2.ours)" "$(m c2.peer)" 0.70
awk -v o="$(m c3.ours)" -v p="$(m c3.peer)" 'BEGIN {
  printf "3 listing 100k files, s (peer find)\t%.3f\t%.3f\t%.3f\t<= 1.00 s\t%s\n", o, p, o / p, (o <= 1.0 ? "yes" : "no") }' >>"$rows"
ratio_row "4 run 10k files of 4 KiB, s (peer rsync -a + sync)" "$(m c4.ours)" "$(m c4.peer)" 0.80
throughput() { awk -v s="$size" -v t="$1" 'BEGIN { printf "%.1f", s / t / 1048576 }'; }
ours5=$(throughput "$(m c5.ours)")
awk -v o="$ours5" -v p="$(throughput "$(m c5.raw)")" 'BEGIN {
  printf "5 run 1 GiB file, MB/s (peer 4097-byte loop + sync)\t%.1f\t%.1f\t%.3f\t>= 0.80 x peer\t%s\n", o, p, o / p, (o / p >= 0.8 ? "yes" : "no") }' >>"$rows"
awk -v o="$ours5" -v p="$(throughput "$(m c5.cp)")" 'BEGIN {
  printf "5 run 1 GiB file, MB/s (peer cp + sync)\t%.1f\t%.1f\t%.3f\treported\t-\n", o, p, o / p }' >>"$rows"
awk -v o="$ours5" -v p="$(throughput "$(m c5.rsync)")" 'BEGIN {
  printf "5 run 1 GiB file, MB/s (peer rsync -a + sync)\t%.1f\t%.1f\t%.3f\treported\t-\n", o, p, o / p }' >>"$rows"
# Per case the median over the rounds of each round's longest gap; the worst case counts.
gap1=$(m c1.gap); gap3=$(m c3.gap); gap5=$(m c5.gap)
gap=$(printf '%s\n' "$gap1" "$gap3" "$gap5" | maximum)
awk -v g="$gap" 'BEGIN { printf "6 longest event-loop gap in cases 1, 3, 5, ms\t%.1f\t-\t-\t<= 50 ms\t%s\n", g, (g <= 50 ? "yes" : "no") }' >>"$rows"
rss=$(maximum <"$work/c7.rss")
awk -v k="$rss" 'BEGIN { printf "7 peak resident memory in case 3, MB\t%.1f\t-\t-\t<= 150 MB\t%s\n", k / 1024, (k / 1024 <= 150 ? "yes" : "no") }' >>"$rows"

if [ "$large" -eq 1 ]; then
  ratio_row "8 listing 1M files, s (peer find)" "$(m c8.ours)" "$(m c8.peer)" 3.00
  ratio_row "9 listing 1M files home-shaped, s (peer find)" "$(m c9.ours)" "$(m c9.peer)" 3.00
  gap8=$(m c8.gap); gap9=$(m c9.gap)
  g=$(printf '%s\n' "$gap8" "$gap9" | maximum)
  awk -v g="$g" 'BEGIN { printf "10 longest event-loop gap in cases 8, 9, ms\t%.1f\t-\t-\t<= 50 ms\t%s\n", g, (g <= 50 ? "yes" : "no") }' >>"$rows"
  k=$(cat "$work/c8.rss" "$work/c9.rss" | maximum)
  awk -v k="$k" 'BEGIN { printf "11 peak resident memory in cases 8, 9, MB\t%.1f\t-\t-\t<= 250 MB\t%s\n", k / 1024, (k / 1024 <= 250 ? "yes" : "no") }' >>"$rows"
  ratio_row "12 status, 1M files all current, s (peer rsync -n)" "$(m c12.ours)" "$(m c12.peer)" 0.60
  ratio_row "13 status, 1M files home-shaped, s (peer rsync -n)" "$(m c13.ours)" "$(m c13.peer)" 0.60
  gap12=$(m c12.gap); gap13=$(m c13.gap)
  g=$(printf '%s\n' "$gap12" "$gap13" | maximum)
  awk -v g="$g" 'BEGIN { printf "14 longest event-loop gap in cases 12, 13, ms\t%.1f\t-\t-\t<= 50 ms\t%s\n", g, (g <= 50 ? "yes" : "no") }' >>"$rows"
  if [ "$cold" -eq 1 ]; then
    ratio_row "15 status, 1M files, cold cache, s (peer rsync -n, cold)" "$(m c15.ours)" "$(m c15.peer)" 1.00
  else
    printf '15 status, 1M files, cold cache\tleft out\t-\t-\t<= 1.00 x peer\t-\n' >>"$rows"
  fi
  ratio_row "16 run 100k files of 4 KiB, s (peer rsync -a + sync)" "$(m c16.ours)" "$(m c16.peer)" 1.00
  awk -v o="$(m c17.ours)" -v p="$(m c17.peer)" 'BEGIN {
    printf "17 pass over 1M files, s (peer rsync -a + sync)\t%.3f\t%.3f\t%.3f\treported\t-\n", o, p, o / p }' >>"$rows"
  gap16=$(m c16.gap); gap17=$(m c17.gap)
  g=$(printf '%s\n' "$gap16" "$gap17" | maximum)
  awk -v g="$g" 'BEGIN { printf "18 longest event-loop gap in cases 16, 17, ms\t%.1f\t-\t-\t<= 50 ms\t%s\n", g, (g <= 50 ? "yes" : "no") }' >>"$rows"
  k=$(cat "$work/c16.rss" "$work/c17.rss" | maximum)
  awk -v k="$k" 'BEGIN { printf "19 peak resident memory in cases 16, 17, MB\t%.1f\t-\t-\t<= 250 MB\t%s\n", k / 1024, (k / 1024 <= 250 ? "yes" : "no") }' >>"$rows"
fi
: >"$work/notes"
responsiveness "$rows" "$work/notes"

if [ "$tsv" -eq 1 ]; then
  cat "$rows"
else
  table "$rows"
  echo
  printf 'Medians of %d rounds, peers in the same run on the same trees.\n' "$rounds"
  printf 'Longest gap per case (median of rounds, ms): status %.1f, listing %.1f, 1 GiB run %.1f.\n' "$gap1" "$gap3" "$gap5"
  if [ "$large" -eq 1 ]; then
    printf 'Large cases: medians of %d rounds; gaps (ms): listing %.1f / %.1f, status %.1f / %.1f, runs %.1f / %.1f.\n' \
      "$lrounds" "$gap8" "$gap9" "$gap12" "$gap13" "$gap16" "$gap17"
    [ "$cold" -eq 1 ] || printf 'Case 15 was left out: the page cache cannot be dropped here (needs root and a writable /proc/sys/vm/drop_caches).\n'
  fi
  cat "$work/notes"
  printf 'Load average at the end: %s.\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
  printf 'Worst single gap: %s.\n' "$(grep -v "one changed" "$work/gaps" | sort -g | tail -n 1 | awk '{ $1 = sprintf("%.1f ms,", $1); print }')"
fi
