#!/usr/bin/env bash
# Pictures of the recorder for the README and the help page, at 1280x800 in both themes:
# the welcome page, the New Recording dialog, the recording page while recording and the
# timeline page with a trimmed recording. The recording is made through the dialog from
# bench/peer's dmxsender (ramp pattern, four sACN universes) in a pair of network
# namespaces, so each run shows the same kind of data. Needs root, Xvfb and xdotool.
#
#   sudo scripts/screenshots.sh [output folder = docs/images]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
OUT="$(realpath -m "${1:-$ROOT/docs/images}")"

for tool in xvfb-run xdotool import convert ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "screenshots: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "screenshots: needs root for the network namespaces"; exit 1; }
SENDER="$BUILD_DIR/bench/dmxsender"
[ -x "$SENDER" ] || { echo "screenshots: $SENDER is not built (scripts/build.sh)"; exit 1; }
# -noreset: the server would otherwise reset when a journey kills its last client, and a
# program started during the reset cannot connect.
if [ -z "${QUORVEL_E2E_DISPLAY:-}" ]; then
  QUORVEL_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" "$0" "$@"
fi

source "$ROOT/scripts/e2e-lib.sh"
WORK="$(mktemp -d /tmp/quorvel-shots.XXXXXX)"
APP=""
SENDER_PID=""
cleanup() {
  [ -z "$APP" ] || kill -9 "$APP" 2>/dev/null || true
  [ -z "$SENDER_PID" ] || kill -9 "$SENDER_PID" 2>/dev/null || true
  netns_down
  rm -rf "$WORK"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb
mkdir -p "$OUT"
netns_up

# A 1280x800 palette PNG keeps each picture at a few tens of kB.
save_png() {
  import -window root "$WORK/shot.png"
  convert "$WORK/shot.png" -strip -dither None -colors 128 -define png:compression-level=9 "$OUT/$1.png"
  echo "screenshots: $OUT/$1.png"
}

shoot_theme() {
  local theme="$1"
  new_home "shots-$theme" "$theme"
  ip netns exec "$NS_A" "$SENDER" --from 198.18.0.1 --universes 4 --first 1 --fps 30 --seconds 120 \
    --pattern ramp >/dev/null 2>&1 &
  SENDER_PID=$!
  ip netns exec "$NS_B" "$QUORVEL" >"$WORK/quorvel-$theme.log" 2>&1 &
  APP=$!
  local win dialog
  win="$(wait_window Quorvel)"
  sleep 0.5
  save_png "welcome-$theme"

  keys_to "$win" ctrl+n
  dialog="$(wait_window 'New Recording')"
  fill_record_dialog "$dialog" 1 "1-4"
  xdotool mousemove 0 0
  sleep 0.5
  save_png "new-recording-$theme"

  # Record by its shortcut: the button moves down while the dialog shows why a field is refused.
  keys_to "$dialog" ctrl+r
  wait_window_gone 'New Recording' 5
  xdotool mousemove 0 0
  sleep 6
  save_png "recording-$theme"
  # The network details: rates, sources and losses per universe.
  keys_to "$win" ctrl+i
  sleep 1
  save_png "recording-network-$theme"
  keys_to "$win" ctrl+i

  keys_to "$win" Escape
  sleep 2
  keys_to "$win" ctrl+t
  sleep 0.5
  drag_in "$win" "${TRIM_START[@]}" 300
  drag_in "$win" "${TRIM_END[@]}" 1050
  keys_to "$win" Return
  sleep 0.5
  # The time cursor a little way in, so that the grid shows moving values.
  click_in "$win" 640 745
  xdotool mousemove 0 0
  sleep 0.8
  save_png "timeline-$theme"

  kill -9 "$APP" "$SENDER_PID" 2>/dev/null || true
  wait "$APP" "$SENDER_PID" 2>/dev/null || true
  APP=""
  SENDER_PID=""
}

shoot_theme dark
shoot_theme light
du -ch "$OUT"/*.png | tail -1
