#!/usr/bin/env bash
# Checks the direction of every #include "..." under src/: a layer includes only
# itself and the layers below it, and a window folder includes another window
# only through the one public header that opens it. Prints each breach and
# exits 1 when there is any.
#
#   platform < sets < scan < status < run < present < ui, win32 < app
#   ui and win32 are siblings: neither includes the other.
#   ui/common is below every window folder (main, editor, run, help).
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    platform) echo 0 ;; sets) echo 1 ;; scan) echo 2 ;; status) echo 3 ;;
    run) echo 4 ;; present) echo 5 ;; ui | win32) echo 6 ;; app) echo 7 ;; *) echo -1 ;;
  esac
}

# The header another window may include to open a window.
public_header() {
  case "$1" in
    main) echo TForm1.h ;; editor) echo TForm2.h ;; run) echo TForm4.h ;; help) echo TForm5.h ;;
  esac
}

breaches=0
checked=0
while IFS= read -r file; do
  layer=${file%%/*}
  from=$(rank "$layer")
  window=""
  if [ "$layer" = ui ]; then
    window=${file#ui/}
    window=${window%%/*}
  fi
  while IFS= read -r included; do
    [ -n "$included" ] || continue
    checked=$((checked + 1))
    target=${included%%/*}
    # A generated form header belongs to its own window's folder.
    if [[ "$included" == ui_TForm*.h ]]; then
      form=${included#ui_}
      if [ ! -f "$(dirname "$file")/${form%.h}.ui" ]; then
        echo "$file includes $included: another window's form"
        breaches=$((breaches + 1))
      fi
      continue
    fi
    to=$(rank "$target")
    if [ "$to" -lt 0 ]; then
      echo "$file includes $included: not a layer of src/"
      breaches=$((breaches + 1))
    elif [ "$to" -gt "$from" ]; then
      echo "$file includes $included: $target is above $layer"
      breaches=$((breaches + 1))
    elif [ "$to" -eq "$from" ] && [ "$target" != "$layer" ]; then
      echo "$file includes $included: $target and $layer are separate front ends"
      breaches=$((breaches + 1))
    elif [ "$layer" = ui ] && [ "$target" = ui ]; then
      other=${included#ui/}
      other=${other%%/*}
      if [ "$window" = common ] && [ "$other" != common ]; then
        echo "$file includes $included: ui/common is below every window"
        breaches=$((breaches + 1))
      elif [ "$other" != common ] && [ "$other" != "$window" ] \
           && [ "${included##*/}" != "$(public_header "$other")" ]; then
        echo "$file includes $included: only $(public_header "$other") opens that window"
        breaches=$((breaches + 1))
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

echo "$checked includes checked, $breaches against the layer order"
[ "$breaches" -eq 0 ]
