#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that are
# missing), then configures and builds into ./build. Safe to run again.
# With --install-only it installs and stops there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-missing.sh \
  cmake make g++ pkgconf \
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev \
  libgtest-dev googletest \
  xvfb xauth xdotool openbox fonts-dejavu-core x11-utils \
  desktop-file-utils appstream \
  ntfs-3g exfat-fuse exfatprogs dosfstools fusefat fuse3 libfuse3-dev systemd
if [ "${1:-}" = "--install-only" ]; then
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
