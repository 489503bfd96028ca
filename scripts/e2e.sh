#!/usr/bin/env bash
# End-to-end journeys: the built recorder started on an X server (Xvfb) as a user starts
# it, driven with xdotool, and judged by what a user sees: window titles, message boxes,
# screenshots, the files written and quorvel-cli's reading of them. Each journey gets its
# own settings, data, cache and runtime folders. Without Xvfb or xdotool it skips.
#
#   scripts/e2e.sh [journey ...]      journeys: open single recover theme crash record keep traces
#
# record and keep need root (network namespaces, 198.18.0.1 and .2 on a veth pair) and skips without.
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
# -noreset: the server would otherwise reset when a journey kills its last client, and a
# program started during the reset cannot connect.
if [ -z "${QUORVEL_E2E_DISPLAY:-}" ]; then
  QUORVEL_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" "$0" "$@"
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
  [ -z "${NETNS_MADE:-}" ] || netns_down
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
  if [ -n "${APP_NETNS:-}" ]; then
    ip netns exec "$APP_NETNS" "$QUORVEL" "$@" >"$WORK/$CURRENT.log" 2>&1 &
  else
    "$QUORVEL" "$@" >"$WORK/$CURRENT.log" 2>&1 &
  fi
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
  # The title names the open recording once it is open.
  win="$(wait_window 'random\.tvcap - Quorvel')" || { fail "the window did not appear titled with the file"; stop_app; return 1; }
  sleep 1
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

  # A second start with a file, as a double click in a file manager: the running recorder
  # opens it, and the second start ends quietly.
  (cd "$WORK" && "$QUORVEL" "$(basename "$RECORDING")") >"$WORK/single-handed.log" 2>&1 &
  second=$!
  PIDS+=("$second")
  wait_exit "$second" 10 || { fail "the start with a file did not end"; kill -9 "$second"; stop_app; return 1; }
  [ "$EXIT_STATUS" -eq 0 ] || fail "the start with a file exited with $EXIT_STATUS"
  [ -z "$(window_id Error)" ] || fail "the start with a file warned instead of handing it over"
  wait_window 'random\.tvcap - Quorvel' 15 >/dev/null || fail "the running recorder did not open the handed file"
  ok "a second start with a (relative) file hands it to the running recorder, which opens it"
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
  win="$(wait_window 'Untitled recording\* - Quorvel' 15)" || { fail "the recovered recording is not shown as unsaved"; stop_app; return 1; }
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
  [ -n "$(window_id 'Untitled recording\* - Quorvel')" ] || fail "Cancel closed the window"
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
  # A comment, then Save Report into a file of our choosing.
  click_in "$reporter" "${REPORTER_COMMENT[@]}"
  xdotool type --delay 30 "Pressed the test-crash keys"
  click_in "$reporter" "${REPORTER_SAVE[@]}"
  local chooser package="$WORK/crash-report.cdp"
  chooser="$(wait_window 'Choose a location for the crash report')" || { fail "Save Report showed no file chooser"; end_reporter "$reporter"; return 1; }
  keys_to "$chooser" ctrl+a
  xdotool type --delay 30 "$package"
  xdotool key Return
  local deadline=$((SECONDS + 15))
  while [ $SECONDS -lt $deadline ] && [ ! -s "$package" ]; do sleep 0.2; done
  sleep 0.5
  local listing
  listing="$(tar -tzf "$package" 2>/dev/null || true)"
  if echo "$listing" | grep -q '^report.xml$' && echo "$listing" | grep -q '\.dmp$' &&
    tar -xzOf "$package" report.xml | grep -q 'Pressed the test-crash keys'; then
    ok "Save Report writes the package with the minidump and the comment"
  else
    fail "the saved package is missing or incomplete: $(echo $listing)"
  fi
  end_reporter "$reporter"
}

end_reporter() {
  local rpid
  rpid="$(xdotool getwindowpid "$1" 2>/dev/null || true)"
  [ -z "$rpid" ] || kill "$rpid" 2>/dev/null || true
}

journey_record() {
  can_make_netns || return 0
  new_home record
  start_sender
  local sender=$SENDER
  APP_NETNS="$NS_B" start_app
  local win
  win="$(wait_window Quorvel)" || { fail "the window did not appear"; stop_app; return 1; }
  start_recording "$win" "$WORK/record-dialog.png" || { stop_app; return 1; }
  sleep 5
  shot "$win" "$WORK/record-recording.png"
  keys_to "$win" Escape
  sleep 2
  shot "$win" "$WORK/record-timeline.png"
  kill "$sender" 2>/dev/null || true
  [ "$(differing_pixels "$WORK/record-recording.png" "$WORK/record-timeline.png")" != 0 ] || fail "Stop left the recording page"
  # Trim: Ctrl+T, drag both ends inwards, Return commits.
  keys_to "$win" ctrl+t
  sleep 0.5
  shot "$win" "$WORK/record-trimmode.png"
  drag_in "$win" "${TRIM_START[@]}" 400
  drag_in "$win" "${TRIM_END[@]}" 1000
  sleep 0.5
  shot "$win" "$WORK/record-trimming.png"
  keys_to "$win" Return
  sleep 1
  shot "$win" "$WORK/record-trimmed.png"
  # Undo brings the whole recording back, redo the trim; judged on the timeline strip.
  keys_to "$win" ctrl+z
  sleep 0.7
  shot "$win" "$WORK/record-undone.png"
  keys_to "$win" ctrl+shift+z
  sleep 0.7
  shot "$win" "$WORK/record-redone.png"
  local strip=(-crop 1220x110+60+690 +repage)
  convert "$WORK/record-trimmed.png" "${strip[@]}" "$WORK/strip-trimmed.png"
  convert "$WORK/record-undone.png" "${strip[@]}" "$WORK/strip-undone.png"
  convert "$WORK/record-redone.png" "${strip[@]}" "$WORK/strip-redone.png"
  [ "$(differing_pixels "$WORK/strip-trimmed.png" "$WORK/strip-undone.png")" != 0 ] || fail "undo changed nothing"
  [ "$(differing_pixels "$WORK/strip-trimmed.png" "$WORK/strip-redone.png")" = 0 ] || fail "redo did not bring the trim back"
  keys_to "$win" ctrl+s
  local meta
  meta="$(wait_window Metadata)" || { fail "Save did not ask for a description"; stop_app; return 1; }
  xdotool type --delay 40 "Journey through the dialog"
  keys_to "$meta" ctrl+s
  local chooser
  chooser="$(wait_window 'Choose a location to save the file')" || { fail "Save showed no file chooser"; stop_app; return 1; }
  # Cancelled, the typed description stays: the next Save goes straight to the chooser.
  keys_to "$chooser" Escape
  wait_window_gone 'Choose a location to save the file' 5 || fail "Escape did not close the file chooser"
  keys_to "$win" ctrl+s
  chooser="$(wait_window 'Choose a location to save the file')" || { fail "the second Save showed no file chooser"; stop_app; return 1; }
  [ -z "$(window_id Metadata)" ] || fail "the description typed before the cancelled chooser was lost"
  keys_to "$chooser" ctrl+a
  xdotool type --delay 30 "$WORK/journey.tvcap"
  xdotool key Return
  wait_window_gone 'Choose a location to save the file' 5 || fail "the file chooser stayed open"
  local deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ] && [ -z "$(window_id 'journey\.tvcap - Quorvel')" ]; do sleep 0.2; done
  [ -n "$(window_id 'journey\.tvcap - Quorvel')" ] || fail "the window is not titled with the saved file, unmodified"
  stop_app
  check_recorded_file "$WORK/journey.tvcap"
  stop_app
}

# Whether this run may make network namespaces; says why not.
can_make_netns() {
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1; then
    echo "e2e: SKIP [$CURRENT] needs root and ip(8) for its network namespaces"
    return 1
  fi
}

# The network namespace pair, once per run, and a sender in it that loops the prepared
# recording as sACN universes 1 and 2; sets SENDER.
start_sender() {
  if [ -z "${NETNS_MADE:-}" ]; then
    netns_up
    NETNS_MADE=1
  fi
  ip netns exec "$NS_A" "$QUORVEL_CLI" play "$RECORDING" -p sacn -i "$VETH_A" --map "0=1, 1=2" --loop \
    >"$WORK/$CURRENT-sender.log" 2>&1 &
  SENDER=$!
  PIDS+=("$SENDER")
}

# New Recording in window $1: sACN universes 1-2, started at once; the dialog is shot to $2.
start_recording() {
  keys_to "$1" ctrl+n
  local dialog
  dialog="$(wait_window 'New Recording')" || { fail "New Recording showed no dialog"; return 1; }
  fill_record_dialog "$dialog" 1 "1-2"
  sleep 0.3
  [ -z "${2:-}" ] || shot "$dialog" "$2"
  # Record by its shortcut: the button moves down while the dialog shows why a field is refused.
  keys_to "$dialog" ctrl+r
  wait_window_gone 'New Recording' 5 || { fail "Record did not start the recording"; return 1; }
}

# How many recordings the next start would offer to recover.
recoverable_count() {
  "$QUORVEL_CLI" recover --list --json | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))'
}

# Whatever ends the recorder while it records keeps the recording for the next start:
# closing the window (after its question) and SIGTERM.
journey_keep() {
  can_make_netns || return 0
  new_home keep
  start_sender
  APP_NETNS="$NS_B" start_app
  local win box
  win="$(wait_window Quorvel)" || { fail "the window did not appear"; stop_app; return 1; }
  start_recording "$win" || { stop_app; return 1; }
  sleep 3
  close_window "$win"
  box="$(wait_other_window "$win" 10)" || { fail "closing while recording did not ask"; stop_app; return 1; }
  shot "$box" "$WORK/keep-question.png"
  keys_to "$box" Escape
  sleep 1
  kill -0 "$APP" 2>/dev/null || { fail "Cancel ended the recorder"; return 1; }
  ok "closing while recording asks; Cancel goes on recording"
  close_window "$win"
  box="$(wait_other_window "$win" 10)" || { fail "the second close did not ask"; stop_app; return 1; }
  # Stop and Keep is the default button.
  keys_to "$box" Return
  wait_exit "$APP" 15 || { fail "Stop and Keep did not quit"; stop_app; return 1; }
  [ "$EXIT_STATUS" -eq 0 ] || fail "the recorder exited with $EXIT_STATUS after Stop and Keep"
  [ "$(recoverable_count)" = 1 ] || fail "the recording closed with Stop and Keep is not recoverable"
  ok "Stop and Keep quits and keeps the recording for recovery"

  APP_NETNS="$NS_B" start_app
  local dialog
  dialog="$(wait_window 'Recover Recordings')" || { fail "the next start offered no recovery"; stop_app; return 1; }
  keys_to "$dialog" Escape # Later
  wait_window_gone 'Recover Recordings' 5 || fail "Later did not close the recovery dialog"
  win="$(wait_window Quorvel)" || { fail "the window did not appear after the recovery dialog"; stop_app; return 1; }
  start_recording "$win" || { stop_app; return 1; }
  sleep 3
  kill -TERM "$APP"
  wait_exit "$APP" 15 || { fail "SIGTERM did not end the recorder"; stop_app; return 1; }
  [ "$EXIT_STATUS" -eq 0 ] || fail "the recorder exited with $EXIT_STATUS after SIGTERM"
  [ "$(recoverable_count)" = 2 ] || fail "the recording ended by SIGTERM is not recoverable"
  ok "SIGTERM while recording quits and keeps the recording too"
  kill "$SENDER" 2>/dev/null || true
}

# The saved file holds what the sender sent: sACN universes 1 and 2 with the description,
# about the trimmed length, and every stored frame is one of the prepared recording's.
check_recorded_file() {
  [ -f "$1" ] || { fail "no file was saved"; return 1; }
  local info
  info="$("$QUORVEL_CLI" info "$1" --json)" || { fail "quorvel-cli cannot read the saved file"; return 1; }
  python3 - "$info" <<'PY' || fail "the saved file's info is wrong: $info"
import json, sys
i = json.loads(sys.argv[1])
assert i["protocol"] == "sACN", i["protocol"]
assert [u["number"] for u in i["universes"]] == [1, 2], i["universes"]
assert all(u["records"] > 0 for u in i["universes"])
assert i["description"] == "Journey through the dialog", i["description"]
# Five seconds recorded, cut to a little over half.
assert 1500 <= i["duration_ms"] <= 4000, i["duration_ms"]
PY
  "$QUORVEL_CLI" export "$RECORDING" --format csv --wide -o "$WORK/sent.csv" >/dev/null
  local at universe sent row
  for at in 0.5 1.5; do
    for universe in 1 2; do
      sent=$((universe - 1))
      row="$("$QUORVEL_CLI" values "$1" --universe "$universe" --at "$at" | tr ' ' ',')"
      grep -q ",$sent,$row\$" "$WORK/sent.csv" || fail "universe $universe at $at s holds values that were never sent"
    done
  done
  ok "recorded sACN 1-2 through the dialog, trimmed, undone, redone and saved with a description; the file holds the sent frames"
}

# A recording file written byte by byte: Art-Net universe 0 over 4 s, channel 1 jumping from
# 0 to 255 at 2.000 s.
write_jump_recording() {
  python3 - "$1" <<'PY'
import io, json, struct, sys, tarfile, uuid
stream = b"0\n" + b"00" * 512 + b"\n" + b"2000000000\n" + b"ff" + b"00" * 511 + b"\n"
metadata = json.dumps({"description": "Jump", "start_timestamp": 0, "duration": 4000, "protocol": "Art-Net",
                       "universes": [{"number": 0, "frame_rate": 1.0}]}).encode()
archive = io.BytesIO()
with tarfile.open(fileobj=archive, mode="w:gz", format=tarfile.USTAR_FORMAT) as tar:
    for name, data in (("recording/0", stream), ("metadata", metadata)):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        info.mode = 0o600
        tar.addfile(info, io.BytesIO(data))
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack(">ih", 0x43616765, 0) + uuid.uuid4().bytes + archive.getvalue())
PY
}

# Pixels of an image in one colour, within a rectangle (x y w h).
count_colour() {
  convert "$1" -crop "$3x$4+$5+$6" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Where channel 1's cell and the time label are in a 1280x800 window.
FIRST_CELL=(90 60)
TIME_LABEL=(160 18 62 758)

# Channel 1 jumps at 2.000 s: selected, Alt+Right moves the cursor there, Ctrl+T traces it.
journey_traces() {
  new_home traces
  write_jump_recording "$WORK/jump.tvcap"
  start_app "$WORK/jump.tvcap"
  local win
  win="$(wait_window 'jump\.tvcap - Quorvel')" || { fail "the recording did not open"; stop_app; return 1; }
  sleep 1.5
  click_in "$win" "${FIRST_CELL[@]}"
  sleep 0.3
  shot "$win" "$WORK/traces-before.png"
  keys_to "$win" alt+Right
  sleep 0.5
  shot "$win" "$WORK/traces-moved.png"
  convert "$WORK/traces-before.png" -crop "${TIME_LABEL[0]}x${TIME_LABEL[1]}+${TIME_LABEL[2]}+${TIME_LABEL[3]}" "$WORK/label-before.png"
  convert "$WORK/traces-moved.png" -crop "${TIME_LABEL[0]}x${TIME_LABEL[1]}+${TIME_LABEL[2]}+${TIME_LABEL[3]}" "$WORK/label-moved.png"
  local changed
  changed="$(differing_pixels "$WORK/label-before.png" "$WORK/label-moved.png")"
  [ "${changed%%.*}" -gt 20 ] || fail "Alt+Right did not change the time label ($changed pixels)"
  "$QUORVEL_CLI" changes "$WORK/jump.tvcap" --universe 0 --channel 1 | grep -qx "2000.000 0 1 255" ||
    fail "quorvel-cli changes does not list the jump"
  ok "Alt+Right moved the cursor to the jump ($changed pixels of the time label changed)"
  keys_to "$win" ctrl+t
  sleep 1
  shot "$win" "$WORK/traces-traced.png"
  local traced=0 colour
  # The first trace's colour in the dark or the light theme, in the lower part of the window.
  for colour in "rgb(90,176,255)" "rgb(31,111,180)"; do
    traced=$((traced + $(count_colour "$WORK/traces-traced.png" "$colour" 1200 300 70 400)))
  done
  # More than the legend swatch: the steps run across the band.
  [ "$traced" -gt 400 ] || fail "Ctrl+T drew no trace ($traced pixels in its colour)"
  ok "Ctrl+T drew channel 1's trace ($traced pixels in its colour)"
  stop_app
}

# Where the reporter's comment field and Save Report button are, inside its dialog.
REPORTER_COMMENT=(160 250)
REPORTER_SAVE=(51 496)

# Where the theme button of the welcome page is, in a 1280x800 window.
THEME_BUTTON_X=59
THEME_BUTTON_Y=770

JOURNEYS=("$@")
[ ${#JOURNEYS[@]} -gt 0 ] || JOURNEYS=(open single recover theme crash record keep traces)
make_recording
for j in "${JOURNEYS[@]}"; do
  CURRENT="$j"
  start=$SECONDS
  if ! declare -F "journey_$j" >/dev/null; then
    fail "no such journey"
    continue
  fi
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
