#!/usr/bin/env bash
# The scheduled runs: scripts/install.sh --timer writes a systemd user service
# and timer that run the installed program with --run-all, Persistent; the
# units pass systemd-analyze --user verify, also for a program whose folder
# holds blanks, brackets and a % or $; OFF and --uninstall remove them; a folder
# a unit cannot name safely is refused with nothing written.
#
# Usage: timer_test.sh SOURCE_DIR PROGRAM
set -euo pipefail
src=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Never the machine's own home or user manager: a fresh runtime directory has
# no bus, so nothing is switched on for real.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$work/run"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
units=$XDG_CONFIG_HOME/systemd/user
service=$units/arvento-backup.service
timer=$units/arvento-backup.timer
install_sh() { bash "$src/scripts/install.sh" "$@"; }

verify() {
  if ! command -v systemd-analyze >/dev/null; then
    echo "skip verify: systemd-analyze is missing (package systemd)"
    return 0
  fi
  local out
  # As root, the user-mode checks want a runtime directory of their own.
  out=$(XDG_RUNTIME_DIR=$(mktemp -d -p "$work") systemd-analyze --user verify "$service" "$timer" 2>&1) \
    || fail "systemd-analyze rejects the units for $1: $out"
}

# Installed programs in folders of several kinds: ExecStart names each as it is.
while IFS='|' read -r name folder execstart; do
  mkdir -p -- "$folder"
  cp -- "$program" "$folder/arvento"
  for schedule in DAILY hourly; do
    out=$(install_sh --timer "$schedule" "$folder" 2>&1) || fail "$name: --timer $schedule failed: $out"
    [ -f "$service" ] && [ -f "$timer" ] || fail "$name: no units written"
    grep -qxF "ExecStart=$execstart --run-all" "$service" \
      || fail "$name: ExecStart is $(grep '^ExecStart=' "$service")"
    lower=$(printf '%s' "$schedule" | tr 'A-Z' 'a-z')
    grep -qx "OnCalendar=$lower" "$timer" || fail "$name: schedule $schedule not in the timer"
    grep -qx 'Persistent=true' "$timer" || fail "$name: the timer is not persistent"
    grep -qx 'WantedBy=timers.target' "$timer" || fail "$name: the timer cannot be enabled"
    printf '%s\n' "$out" | grep -q 'systemctl --user daemon-reload && systemctl --user enable --now arvento-backup.timer' \
      || fail "$name: no word on how to switch it on without a user manager: $out"
    verify "$name ($schedule)"
  done
  ls -A "$units" | grep -q '^\.' && fail "$name: a temporary unit file was left: $(ls -A "$units")"
  out=$(install_sh --timer OFF "$folder" 2>&1) || fail "$name: --timer OFF failed: $out"
  [ ! -e "$service" ] && [ ! -e "$timer" ] || fail "$name: OFF left the units"
done <<CASES
plain|$work/opt/arvento|"$work/opt/arvento/arvento"
blanks and brackets|$work/my \`apps\` (2)/arvento|"$work/my \`apps\` (2)/arvento/arvento"
specifier and variable|$work/100% \$HOME/arvento|"$work/100%% \$HOME/arvento/arvento"
CASES

# Folders no unit can name safely: refused, nothing written.
for folder in "$work/with\"quote" "$work/Ann's" "$work/back\\slash" "$work/line
break"; do
  mkdir -p -- "$folder"
  cp -- "$program" "$folder/arvento"
  if install_sh --timer DAILY "$folder" >/dev/null 2>&1; then fail "accepted $folder"; fi
  [ ! -e "$service" ] && [ ! -e "$timer" ] || fail "units written for $folder"
done

# Nothing installed: refused. A schedule that is not one: bad usage.
if install_sh --timer DAILY "$work/nothing-here" >/dev/null 2>&1; then fail "a timer for a missing program"; fi
set +e
install_sh --timer WEEKLY "$work/opt/arvento" >/dev/null 2>&1
code=$?
set -e
[ "$code" -eq 2 ] || fail "--timer WEEKLY ended with $code, not 2"

# --uninstall takes the timer along, also where no install record is left.
install_sh --timer DAILY "$work/opt/arvento" >/dev/null
install_sh --uninstall "$work/opt/arvento" >/dev/null
[ ! -e "$service" ] && [ ! -e "$timer" ] || fail "--uninstall left the units"
echo "timer: ok"
