#!/usr/bin/env bash
# Screenshots of Gryphonet at high pixel densities, for looking at by eye (not a test).
#
#   bash packaging/hidpi-screenshots.sh [PROGRAM] [OUT_DIR]
#
# PROGRAM defaults to build/release/programs/Gryphonet, OUT_DIR to build/hidpi-screens.
# For each QT_SCALE_FACTOR of 1, 1.5 and 2 it starts the program on a private Xvfb
# (the first free display of :80..:89, 2048x1600), clicks the first cell of the down
# word 1 (client point 408,32 at scale 1), types "герольд", and saves:
#   gryphonet-xS.png          the whole screen
#   gryphonet-xS-window.png   the crossword window alone
#   gryphonet-xS-cells.png, -button.png, -griffin.png
#                             the typed cells, the button "Проверить" and the head of the
#                             top griffin, enlarged 4x (nearest neighbour)
# Needs Xvfb, xdotool, setxkbmap (x11-xkb-utils), ImageMagick (/usr/bin/import and
# /usr/bin/convert); all are in scripts/install-deps.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath "${1:-$root/build/release/programs/Gryphonet}")
out=${2:-$root/build/hidpi-screens}
mkdir -p "$out"
[ -x "$program" ] || { echo "hidpi-screenshots.sh: no program $program" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for n in 80 81 82 83 84 85 86 87 88 89; do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 2048x1600x24 -nolisten tcp -displayfd 3 3>"$work/displayfd" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
  if [ -s "$work/displayfd" ]; then display=":$n"; break; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
[ -n "${display:-}" ] || { echo "hidpi-screenshots.sh: no free display in :80..:89" >&2; exit 1; }
export DISPLAY=$display
setxkbmap -layout us,ru  # a Russian group, so that xdotool types Cyrillic as real keys

mkdir -m 700 "$work/runtime"
for scale in 1 1.5 2; do
  QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: \
    XDG_RUNTIME_DIR="$work/runtime" "$program" >"$work/program.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" | head -1) || {
    echo "hidpi-screenshots.sh: no window at scale $scale:" >&2; cat "$work/program.log" >&2; exit 1
  }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
  at() { /usr/bin/python3 -c "import sys; print(round(float(sys.argv[1]) * $scale))" "$1"; }
  xdotool mousemove --sync --window "$window" "$(at 408)" "$(at 32)" click 1
  sleep 0.3
  xdotool type --delay 60 "герольд"
  sleep 0.5
  shot="$out/gryphonet-x$scale"
  import -window root "$shot.png"
  /usr/bin/convert "$shot.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$shot-window.png"
  # Enlarged 4x (nearest neighbour) so that device pixels can be counted, all three
  # cut at the same logical rectangle (client points at scale 1):
  crop() {  # crop NAME WIDTH HEIGHT LEFT TOP
    /usr/bin/convert "$shot-window.png" -crop "$(at "$2")x$(at "$3")+$(at "$4")+$(at "$5")" \
      +repage -filter point -resize 400% "$shot-$1.png"
  }
  crop cells 64 120 376 20     # the typed word in the grid, with its number
  crop button 120 32 132 4     # the button "Проверить"
  crop griffin 80 84 0 0       # the head and sword of the top griffin (Image3)
  echo "scale $scale: window ${WIDTH}x${HEIGHT} at $X,$Y -> $shot.png"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
done
