#!/usr/bin/env bash
# Checks the direction of every #include "..." under src/: a layer includes only
# itself and the layers below it, and a window folder includes another window
# only through the one public header that opens it; the two front ends, ui
# (Qt) and win32 (native Windows), never include each other, and no Qt header
# is included below ui or in win32. Prints each breach and exits 1 when there
# is any.
#
#   platform < sets < scan < status < run < present < ui, win32 < app
#   ui/common and win32/common are below every window folder (main, editor,
#   run, help) of their front end.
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
  case "$1/$2" in
    */main) echo TForm1.h ;; */editor) echo TForm2.h ;; */help) echo TForm5.h ;;
    ui/run) echo TForm4.h ;; win32/run) echo run_window.h ;;
  esac
}

breaches=0
checked=0
while IFS= read -r file; do
  layer=${file%%/*}
  from=$(rank "$layer")
  window=""
  if [ "$layer" = ui ] || [ "$layer" = win32 ]; then
    window=${file#"$layer"/}
    window=${window%%/*}
  fi
  # Qt stays in ui and app.
  if [ "$from" -lt 6 ] || [ "$layer" = win32 ]; then
    while IFS= read -r qt; do
      [ -n "$qt" ] || continue
      checked=$((checked + 1))
      echo "$file includes <$qt>: no Qt in $layer"
      breaches=$((breaches + 1))
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(Q[A-Za-z]*[^>]*\)>.*/\1/p' "$file")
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
    elif [ "$to" -eq 6 ] && [ "$from" -eq 6 ] && [ "$target" != "$layer" ]; then
      echo "$file includes $included: $layer and $target are sibling front ends"
      breaches=$((breaches + 1))
    elif [ "$to" -eq 6 ] && [ "$target" = "$layer" ]; then
      other=${included#"$layer"/}
      other=${other%%/*}
      if [ "$window" = common ] && [ "$other" != common ]; then
        echo "$file includes $included: $layer/common is below every window"
        breaches=$((breaches + 1))
      elif [ "$other" != common ] && [ "$other" != "$window" ] \
           && [ "${included##*/}" != "$(public_header "$layer" "$other")" ]; then
        echo "$file includes $included: only $(public_header "$layer" "$other") opens that window"
        breaches=$((breaches + 1))
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

echo "$checked includes checked, $breaches against the layer order"
[ "$breaches" -eq 0 ]
