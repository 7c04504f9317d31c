#!/usr/bin/env bash
# Checks that a finished pass has flushed the destination's file system.
#
# The real program runs a set under strace: the keyboard smoke test drives it
# under Xvfb (select the set, run it, Start, Close, exit). The trace must show,
# after the last backup copy was renamed into place, a successful syncfs() on a
# directory that holds every backup copy of the run: the destination.
#
# Usage: scripts/check-flush.sh [path/to/arvento]   (default: build/arvento)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/arvento}

bash scripts/install-missing.sh --group tracing
[ -x "$exe" ] || bash scripts/setup.sh

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Only these calls are stopped for (seccomp), so the program runs at its pace.
timeout 300 strace -f -y -qq --seccomp-bpf -e trace=syncfs,rename,renameat,renameat2 -o "$log" \
  bash tests/smoke/keyboard_run.sh "$exe"

# Backup copies go in under the copy's temporary name (".~arvento-XXXXXX"), as
# the set file does when the run stamps its date (left out below: it lives
# beside the program, not in the destination):
#   rename("<dir>/.~arvento-Ab3xY9", "<copy>") = 0
#   renameat(5</dir>, ".~arvento-Ab3xY9", AT_FDCWD, "<copy>") = 0
#   renameat(5</dir>, ".~arvento-Ab3xY9", 5</dir>, "<name>") = 0   (the name in that directory)
# A flush of the destination:
#   syncfs(11</destination>) = 0   (or split into <unfinished ...> and <... syncfs resumed>)
awk '
  function target(line,   n, parts, dir) {
    n = split(line, parts, "\"")
    if (match(line, /, [0-9]+<[^>]*>, "[^"]*"\) *= 0$/)) {
      dir = substr(line, RSTART, RLENGTH); sub(/^, [0-9]+</, "", dir); sub(/>, ".*$/, "", dir)
      return dir "/" parts[n - 1]
    }
    return parts[n - 1]
  }
  /rename(at2?)?\(/ && /\.~arvento-[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]"/ && / *= 0$/ {
    if (target($0) ~ /\/arvento\.ini$/) next
    copies[++ncopies] = target($0); last = NR; synced = ""; next
  }
  /syncfs\([0-9]+</ {
    match($0, /syncfs\([0-9]+<[^>]*>/)
    call = substr($0, RSTART, RLENGTH); sub(/^syncfs\([0-9]+</, "", call); sub(/>$/, "", call)
    if ($0 ~ /\) *= 0$/) { if (NR > last) synced = call }
    else if ($0 ~ /<unfinished \.\.\.>$/) pending[$1] = call
    next
  }
  /<\.\.\. syncfs resumed>\) *= 0$/ && ($1 in pending) {
    if (NR > last) synced = pending[$1]
    delete pending[$1]
  }
  END {
    if (ncopies == 0) { print "FAIL: no backup copy was made"; exit 1 }
    if (synced == "") { print "FAIL: no successful syncfs after the last backup copy"; exit 1 }
    for (i = 1; i <= ncopies; i++) {
      if (index(copies[i], synced "/") != 1) {
        print "FAIL: syncfs on " synced ", which does not hold " copies[i]; exit 1
      }
    }
    printf "check-flush: ok (%d backup copies, then syncfs on %s)\n", ncopies, synced
  }
' "$log"
