#!/usr/bin/env bash
# Installs those of the given Debian packages that are not installed yet, with
# apt-get (through sudo when not run as root). Installs nothing when all are there.
#
# Usage: bash scripts/install-missing.sh [--group GROUP]... [PACKAGE]...
#   GROUP: a named list of scripts/packages.sh (building, testing, bench, ...)
set -euo pipefail
. "$(dirname "$0")/packages.sh"
packages=()
declare -A listed=()
while [ $# -gt 0 ]; do
  case $1 in
    --group) [ $# -ge 2 ] || { echo "usage: $0 [--group GROUP]... [PACKAGE]..." >&2; exit 2; }
      add_package_groups "$2" || exit 2; shift ;;
    --group=*) add_package_groups "${1#--group=}" || exit 2 ;;
    *) [ -n "${listed[$1]+set}" ] || { listed[$1]=1; packages+=("$1"); } ;;
  esac
  shift
done
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -gt 0 ] || exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
