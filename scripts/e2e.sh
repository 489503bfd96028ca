#!/usr/bin/env bash
# End-to-end journeys: the built recorder started on an X server (Xvfb) as a user starts
# it, driven with xdotool, and judged by what a user sees: window titles, message boxes,
# screenshots, the files written and quorvel-cli's reading of them. Each journey gets its
# own settings, data, cache and runtime folders. Without Xvfb or xdotool it skips.
#
#   scripts/e2e.sh [journey ...]      journeys: open single recover unsaved theme crash
#
# BUILD_DIR (default build/) names the build to try; it must be built already.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

for tool in xvfb-run Xvfb xdotool import compare convert python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: SKIP, $tool is missing (scripts/install-deps.sh installs it)"
    exit 0
  fi
done
if [ -z "${QUORVEL_E2E_DISPLAY:-}" ]; then
  QUORVEL_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$@"
fi

source "$ROOT/scripts/e2e-lib.sh"
for program in "$QUORVEL" "$QUORVEL_CLI"; do
  [ -x "$program" ] || { echo "e2e: $program is not built (scripts/build.sh)"; exit 1; }
done

WORK="$(mktemp -d /tmp/quorvel-e2e.XXXXXX)"
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  if [ -n "${KEEP_E2E:-}" ]; then echo "e2e: kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb
unset QT_LOGGING_RULES

FAILED=0
CURRENT=""
fail() {
  echo "e2e: FAIL [$CURRENT] $*"
  FAILED=1
  return 1
}
ok() { echo "e2e: ok   [$CURRENT] $*"; }

# Starts the recorder in the background with the given arguments; sets APP.
start_app() {
  "$QUORVEL" "$@" >"$WORK/$CURRENT.log" 2>&1 &
  APP=$!
  PIDS+=("$APP")
}

stop_app() {
  kill -9 "$APP" 2>/dev/null || true
  wait "$APP" 2>/dev/null || true
}

# A short recording of the random source, made once and used by several journeys.
RECORDING="$WORK/random.tvcap"
make_recording() {
  new_home prepare
  "$QUORVEL_CLI" record -p random -u 0-2 --stop after:3s --quiet -d "Journey" -o "$RECORDING" >/dev/null
}

journey_open() {
  new_home open
  start_app
  local win
  win="$(wait_window Quorvel)" || { fail "the window did not appear"; stop_app; return 1; }
  shot "$win" "$WORK/open-welcome.png"
  stop_app

  new_home open
  start_app "$RECORDING"
  win="$(wait_window Quorvel)" || { fail "the window did not appear with a file"; stop_app; return 1; }
  sleep 1.5 # the open runs after the window is shown
  shot "$win" "$WORK/open-timeline.png"
  [ -z "$(window_id 'Open File')" ] || fail "opening a good file failed"
  local changed
  changed="$(differing_pixels "$WORK/open-welcome.png" "$WORK/open-timeline.png")"
  # The timeline page replaces nearly everything the welcome page shows.
  [ "${changed%%.*}" -gt 200000 ] || fail "the opened file did not replace the welcome page ($changed pixels changed)"
  ok "a file named on the command line opens ($changed pixels differ from the welcome page)"
  stop_app

  new_home open
  head -c 300 "$RECORDING" >"$WORK/damaged.tvcap"
  head -c 4000 /dev/urandom >>"$WORK/damaged.tvcap"
  start_app "$WORK/damaged.tvcap"
  local box
  box="$(wait_window 'Open File')" || { fail "a damaged file showed no open-failure message"; stop_app; return 1; }
  keys_to "$box" Return
  wait_window_gone 'Open File' 5 || fail "the open-failure message did not close"
  win="$(wait_window Quorvel)" || fail "the window went away after the failed open"
  sleep 0.5
  shot "$win" "$WORK/open-failed.png"
  changed="$(differing_pixels "$WORK/open-welcome.png" "$WORK/open-failed.png")"
  # Only the recent list may differ from a first start's welcome page.
  [ "${changed%%.*}" -lt 60000 ] || fail "the welcome page did not come back ($changed pixels changed)"
  kill -0 "$APP" 2>/dev/null || fail "the recorder ended after a failed open"
  ok "a damaged file shows the open-failure message and the welcome page comes back"
  stop_app
}

journey_single() {
  new_home single
  start_app
  local first="$APP" status=0
  wait_window Quorvel >/dev/null || { fail "the window did not appear"; stop_app; return 1; }
  "$QUORVEL" >"$WORK/single-second.log" 2>&1 &
  local second=$!
  PIDS+=("$second")
  local box
  box="$(wait_window Error 10)" || { fail "the second start showed no warning"; kill -9 "$second"; stop_app; return 1; }
  keys_to "$box" Return
  wait_exit "$second" 10 || { fail "the second start did not end"; return 1; }
  status=$EXIT_STATUS
  [ "$status" -eq 0 ] || fail "the second start exited with $status"
  kill -0 "$first" 2>/dev/null || fail "the first recorder ended"
  ok "a second start warns and exits with $status while the first keeps running"
  stop_app
}

journey_recover() {
  new_home recover
  # A recorder killed in the middle of a recording leaves an unsaved working folder.
  "$QUORVEL_CLI" record -p random -u 0-1 --quiet -o "$WORK/never-saved.tvcap" >/dev/null 2>&1 &
  local cli=$!
  sleep 3
  kill -9 "$cli"
  wait "$cli" 2>/dev/null || true
  [ ! -e "$WORK/never-saved.tvcap" ] || fail "the killed recording was saved"
  start_app
  local dialog
  dialog="$(wait_window 'Recover Recordings')" || { fail "no recovery was offered"; stop_app; return 1; }
  ok "after a SIGKILL in mid-recording the next start offers recovery"
  # Recover the listed recording: it opens on the timeline with unsaved changes.
  keys_to "$dialog" Down Return
  wait_window_gone 'Recover Recordings' 10 || { fail "recovering did not close the dialog"; stop_app; return 1; }
  local win
  win="$(wait_window 'Quorvel\*' 15)" || { fail "the recovered recording is not shown as unsaved"; stop_app; return 1; }
  ok "the recovered recording opens unsaved"

  # Closing asks first: Cancel keeps the recorder, Discard ends it. The question has no
  # title of its own; it is the recorder's other window.
  sleep 2 # the recovery's own progress is over
  close_window "$win"
  local box
  box="$(wait_other_window "$win" 10)" || { fail "closing with unsaved changes did not ask"; stop_app; return 1; }
  keys_to "$box" Escape
  sleep 1
  kill -0 "$APP" 2>/dev/null || { fail "Cancel ended the recorder"; return 1; }
  [ -n "$(window_id 'Quorvel\*')" ] || fail "Cancel closed the window"
  ok "closing with unsaved changes asks; Cancel keeps it open"
  close_window "$win"
  box="$(wait_other_window "$win" 10)" || { fail "the second close did not ask"; stop_app; return 1; }
  # The buttons are Save, Discard and Cancel, with Cancel focused.
  keys_to "$box" shift+Tab space
  wait_exit "$APP" 15 || { fail "Discard did not quit"; stop_app; return 1; }
  [ "$EXIT_STATUS" -eq 0 ] || fail "the recorder exited with $EXIT_STATUS after Discard"
  ok "Discard quits"
}

journey_theme() {
  new_home theme
  start_app
  local win
  win="$(wait_window Quorvel)" || { fail "the window did not appear"; stop_app; return 1; }
  shot "$win" "$WORK/theme-dark.png"
  # The theme button sits at the foot of the welcome page's left panel.
  click_in "$win" "$THEME_BUTTON_X" "$THEME_BUTTON_Y"
  sleep 1
  shot "$win" "$WORK/theme-light.png"
  click_in "$win" "$THEME_BUTTON_X" "$THEME_BUTTON_Y"
  sleep 1
  shot "$win" "$WORK/theme-back.png"
  local dark light back
  dark="$(pixel "$WORK/theme-dark.png" 800 400)"
  light="$(pixel "$WORK/theme-light.png" 800 400)"
  back="$(pixel "$WORK/theme-back.png" 800 400)"
  [ "$dark" != "$light" ] || fail "toggling the theme kept the background $dark"
  [ "$dark" = "$back" ] || fail "toggling twice gave $back, not $dark"
  local lum_dark lum_light
  lum_dark=$(($(echo "$dark" | tr ',' '+')))
  lum_light=$(($(echo "$light" | tr ',' '+')))
  [ "$lum_light" -gt "$lum_dark" ] || fail "the light theme ($light) is not lighter than the dark ($dark)"
  ok "the theme button turns the background from $dark to $light and back"
  stop_app
}

journey_crash() {
  new_home crash
  start_app --developer
  local win
  win="$(wait_window Quorvel)" || { fail "the window did not appear"; stop_app; return 1; }
  keys_to "$win" alt+k alt+i alt+l alt+l
  local reporter
  reporter="$(wait_window 'Crash Reporter' 30)" || { fail "no crash reporter appeared"; stop_app; return 1; }
  wait_exit "$APP" 10 || fail "the recorder did not end after the crash"
  ls "$XDG_CACHE_HOME"/Tavrin/Quorvel/crashes/*.dmp >/dev/null 2>&1 || fail "no minidump was written"
  ok "the test-crash shortcut leads to the reporter's dialog"
  local rpid
  rpid="$(xdotool getwindowpid "$reporter" 2>/dev/null || true)"
  if [ -n "$rpid" ]; then
    kill "$rpid" 2>/dev/null || true
  fi
}

# Where the theme button of the welcome page is, in a 1280x800 window.
THEME_BUTTON_X=59
THEME_BUTTON_Y=770

JOURNEYS=("$@")
[ ${#JOURNEYS[@]} -gt 0 ] || JOURNEYS=(open single recover theme crash)
make_recording
for j in "${JOURNEYS[@]}"; do
  CURRENT="$j"
  start=$SECONDS
  "journey_$j" || true
  echo "e2e: [$j] took $((SECONDS - start)) s"
done
if [ "$FAILED" -eq 0 ]; then
  echo "e2e: all journeys passed"
else
  echo "e2e: FAILED, screenshots and logs kept in $WORK"
  KEEP_E2E=1
fi
exit "$FAILED"
