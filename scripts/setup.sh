#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that are
# missing), then configures and builds into ./build. Safe to run again.
# With --install-only it installs and stops there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-missing.sh --group building --group testing
if [ "${1:-}" = "--install-only" ]; then
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
