#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang and the address and
# undefined-behaviour sanitizers into ./build-fuzz, the core library from the
# main build's own source list, runs each one for a fixed time starting from
# its seed corpus, and prints per target the inputs run, the coverage reached
# and whether it found a crash, a hang or a leak.
#
#   scripts/fuzz.sh [seconds per target, default 60]
#
# Not part of the test suite: the run is random and takes minutes; CI runs it
# briefly (.ci/run). A finding is saved as
# build-fuzz/findings/<target>/<kind>-<hash>; replay it with
#   build-fuzz/<target>_fuzz <that file>
# The exit status is 1 when any target found something, and not 0 when a
# target does not build.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi

bash scripts/install-missing.sh --group fuzzing

build=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

# Every tests/fuzz/<name>_fuzz.cpp is a target (the CMake project builds each).
targets=()
for src in tests/fuzz/*_fuzz.cpp; do
  name=${src##*/}
  targets+=("${name%_fuzz.cpp}")
done
summary=()
found_any=0
for t in "${targets[@]}"; do
  # New inputs go to a working corpus that starts afresh each time; the seeds
  # in tests/fuzz/corpus are only read.
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  log="$build/$t.log"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  echo "== $t: fuzzing for $seconds s (log: $log)"
  rc=0
  "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1 || rc=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  cov_n=$(echo "$cov" | awk '{print $2}')
  ft_n=$(echo "$cov" | awk '{print $4}')
  artifacts=$(find "$findings" -type f | sort)
  if [ "$rc" -ne 0 ] || [ -n "$artifacts" ]; then
    found_any=1
    result="FOUND (exit $rc)"
    [ -n "$artifacts" ] && result="$result: $(echo "$artifacts" | tr '\n' ' ')"
    grep -E 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|property failed' "$log" | head -n 5 || true
  else
    result="no crash"
  fi
  summary+=("$(printf '%-13s runs %-10s cov %-6s ft %-7s %s' "$t" "${runs:-?}" "${cov_n:-?}" "${ft_n:-?}" "$result")")
done

echo
echo "Fuzzing summary ($seconds s per target):"
printf '  %s\n' "${summary[@]}"
exit "$found_any"
