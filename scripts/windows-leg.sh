#!/usr/bin/env bash
# The Windows leg: cross-builds the Qt-free core and its GoogleTest tests for
# Windows with Debian's mingw-w64 (GoogleTest itself built from Debian's
# sources with the same toolchain) and runs them under Wine, headless, through
# ctest; then drives the native Windows windows by the keyboard under Wine on
# a private X display (scripts/windows-drive.sh). Installs what is missing.
# Everything it makes stays in build-win/ (or $ARVENTO_WIN_BUILD), the Wine
# prefix and the drive's screenshots included.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${ARVENTO_WIN_BUILD:-$root/build-win}
jobs=2

bash scripts/install-missing.sh --group windows --group desktop --group artwork

mkdir -p "$work"
toolchain=$root/cmake/mingw-w64.cmake

# GoogleTest for Windows, once.
gtest=$work/googletest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "Building GoogleTest for Windows ..."
  cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

# A private, headless Wine: no display, no Mono or Gecko prompts, no debug chatter.
export WINEPREFIX=$work/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
# Every Wine process keeps its output streams open for as long as it lives,
# so none of them may hold a pipe of ours: output goes to files or /dev/null.
echo "Starting Wine ..."
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
wineserver -p >/dev/null 2>&1 </dev/null   # stays up between the test programs
wine wineboot >/dev/null 2>&1 </dev/null   # and so do the Wine services

# Scratch volumes for the worked path table: E: and \\server\share.
scratch=$work/scratch
rm -rf "$scratch"
mkdir -p "$scratch/e" "$scratch/share" "$WINEPREFIX/dosdevices/unc/server"
ln -sfn "$scratch/e" "$WINEPREFIX/dosdevices/e:"
ln -sfn "$scratch/share" "$WINEPREFIX/dosdevices/unc/server/share"
# Links for the tests of links (L:): a program under Wine cannot make one, but
# Wine shows a Unix symbolic link to a folder as a reparse point. Each case has
# a folder of its own; the links lead to what its test makes.
links=$scratch/links
mkdir -p "$links/backup-folder/dst/Docs" "$links/source-links/src/Docs/real"
ln -s ../../outside "$links/backup-folder/dst/Docs/sub"
ln -s real "$links/source-links/src/Docs/alias"
ln -s ../../photos "$links/source-links/src/Docs/photos"
ln -s .. "$links/source-links/src/Docs/real/up"
ln -s ../../dst/Docs "$links/source-links/src/Docs/mirror"
mkdir -p "$links/reader/real/root"
ln -s real/root "$links/reader/root"
ln -s ../../elsewhere "$links/reader/real/root/linked"
mkdir -p "$links/folder-links/top"
ln -s ../elsewhere "$links/folder-links/top/dirlink"
ln -sfn "$links" "$WINEPREFIX/dosdevices/l:"
export ARVENTO_TEST_LINKS=L:

echo "Building the core, its tests and arvento.exe for Windows ..."
cmake -S . -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$gtest/install" \
  -DARVENTO_BUILD_GUI=OFF -DARVENTO_BUILD_BENCH=OFF -DARVENTO_BUILD_WIN32_GUI=ON >/dev/null
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
grep -A3 -E "warning:" "$work/build.log" || true

cd "$work/build"
# The file-age tables in the zones the Linux tests set for themselves (a
# Windows program cannot change its zone, so Wine is started in each), then
# everything in a zone east of UTC, so that every age is taken at an offset.
for zone in UTC0 YYY+3:30; do
  echo "File ages in the zone $zone ..."
  TZ=$zone ctest --output-on-failure --timeout 120 -j "$jobs" -R '^FileAge\.'
done
echo "Running the tests under Wine ..."
TZ=XXX-5 ARVENTO_TEST_SCRATCH_DRIVES=1 ctest --output-on-failure --timeout 120 -j "$jobs"

cd "$root"
stop_wine
echo "Driving the Windows windows under Wine ..."
ARVENTO_WIN_BUILD=$work bash scripts/windows-drive.sh
echo "Driving arvento.exe's main window under Wine ..."
ARVENTO_WIN_BUILD=$work bash scripts/windows-drive-main.sh
