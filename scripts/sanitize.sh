#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# into ./build-asan and runs its tests there: the core tests, the window tests
# (offscreen) and the smoke tests under Xvfb. The first error a sanitizer
# reports ends the test program (-fno-sanitize-recover=all, halt_on_error), so
# the test fails. Leaks are reported at exit; tests/sanitize/lsan.supp silences
# one known leak inside a system library.
#
#   scripts/sanitize.sh [ctest arguments, e.g. -R FileAge]
#
# Installs what is missing the way scripts/setup.sh does. CI runs it after the
# test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh --install-only

build=build-asan
jobs=$(nproc 2>/dev/null || echo 2)
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1: the sanitizers' usual level, cheaper to build than -O2 and as thorough;
# -g1: line tables for the reports, without the weight of full debug info.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DARVENTO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0
# The build lists the core tests by running them, so it runs under the same options.
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
