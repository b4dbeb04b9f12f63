#!/usr/bin/env bash
# Usage: atspi-check.sh KANAPIX [DUMP_FILE]
# Reads the kanapix window as a screen reader does (atspi_tree.py), on a
# display and a D-Bus session of its own, so that neither the desktop nor a
# parallel run sees it. Exits with 77 (skipped) when a part it needs is not
# installed; scripts/common.sh lists them.
set -euo pipefail

skip() {
  echo "SKIP: $1"
  exit 77
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed (xvfb)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (dbus)"
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] || skip "the accessibility bus is not installed (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "pyatspi is not installed (python3-pyatspi)"

folder=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT

# A display of its own: Xvfb locks the number it is given and gives up when
# another server holds it, so numbers are tried until one is free. (Left to
# pick one itself, two servers starting at once can take the same.) It
# writes the number once it accepts clients.
start=$(( 100 + $$ % 100 ))
for number in $(seq "$start" 299); do
  : >"$folder/display"
  Xvfb ":$number" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$folder/display" ] && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$xvfb" ] || { cat "$folder/xvfb.log"; echo "FAIL: no display for Xvfb"; exit 1; }

export DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$folder"
unset WAYLAND_DISPLAY
exec 3>&-
dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/atspi_tree.py" "$@" 2> >(grep -v -e 'dbus-daemon\[' -e 'SpiRegistry daemon' >&2)
