# Helpers shared by scripts/e2e.sh and scripts/screenshots.sh: a private home per run,
# starting the recorder on the X display and reading what a user sees (window titles,
# screenshots). Sourced; expects ROOT and BUILD_DIR.

QUORVEL="$BUILD_DIR/gui/quorvel"
QUORVEL_CLI="$BUILD_DIR/cli/quorvel-cli"
SETTINGS_GROUP="1.0.2"

# Gives the following commands their own settings, data, cache and runtime folders.
new_home() {
  local home="$WORK/$1"
  rm -rf "$home"
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  export XDG_RUNTIME_DIR="$home/run"
  # File dialogs start in the home folder; nothing may land in the real one.
  export HOME="$home"
  mkdir -p "$XDG_CONFIG_HOME/Tavrin" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # No feed fetch (nothing leaves the machine) and a window that fills the screen.
  cat >"$XDG_CONFIG_HOME/Tavrin/Quorvel.conf" <<EOF
[$SETTINGS_GROUP]
Notifications\\FeedUrl=
Geometry\\QuorvelGui\\Position=@Point(0 0)
Geometry\\QuorvelGui\\Size=@Size(1280 800)
Preference\\System\\Theme=${2:-dark}
EOF
}

# Prints the id of the first visible window whose whole title matches the pattern.
window_id() {
  xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -1
}

# Waits up to $2 seconds (default 15) for a visible window titled $1; prints its id.
wait_window() {
  local deadline=$((SECONDS + ${2:-15})) id
  while [ $SECONDS -lt $deadline ]; do
    id="$(window_id "$1")"
    if [ -n "$id" ]; then
      sleep 0.5 # let it paint
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Waits up to $2 seconds for a visible window of the recorder other than window $1 (a
# message box without a title); prints its id.
wait_other_window() {
  local deadline=$((SECONDS + ${2:-15})) id
  while [ $SECONDS -lt $deadline ]; do
    id="$(xdotool search --onlyvisible --classname '^quorvel$' 2>/dev/null | grep -vx "$1" | head -1 || true)"
    if [ -n "$id" ]; then
      sleep 0.5
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Waits up to $2 seconds for no visible window titled $1.
wait_window_gone() {
  local deadline=$((SECONDS + ${2:-15}))
  while [ $SECONDS -lt $deadline ]; do
    [ -z "$(window_id "$1")" ] && return 0
    sleep 0.2
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; returns its exit status in EXIT_STATUS.
wait_exit() {
  local deadline=$((SECONDS + ${2:-15}))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$1" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$1" || EXIT_STATUS=$?
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Sends keys to a window, giving it the keyboard first (there is no window manager).
keys_to() {
  local id="$1"
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.2
  xdotool key --delay 120 "$@"
}

# Clicks at a point inside a window.
click_in() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click 1
}

# Drags with the left button inside a window from ($2, $3) to ($4, $3).
drag_in() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove --window "$1" $((($2 + $4) / 2)) "$3" sleep 0.1 mousemove --window "$1" "$4" "$3" \
    sleep 0.2 mouseup 1
}

# Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
close_window() {
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
ev = ClientMessage()
ev.type = 33  # ClientMessage
ev.window = int(sys.argv[1])
ev.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.format = 32
ev.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, ev.window, 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
EOF
}

# Screenshot of one window (or the root window) as PNG.
shot() {
  import -window "$1" "$2"
}

# Prints the colour of one pixel of an image as "r,g,b".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Prints how many pixels differ between two images of the same size, as a whole number:
# compare writes a million and more in exponent form ("1.00042e+06"). Anything else it
# prints (an error) is passed on as it is.
differing_pixels() {
  local count
  count="$(compare -metric AE "$1" "$2" null: 2>&1 || true)"
  if [[ "$count" =~ ^[0-9.]+(e\+[0-9]+)?$ ]]; then
    awk -v n="$count" 'BEGIN { printf "%d\n", n }'
  else
    echo "$count"
  fi
}

# A pair of network namespaces joined by a veth pair: the sender's side NS_A (198.18.0.1)
# and the recorder's side NS_B (198.18.0.2). Needs root; remove with netns_down.
NS_A="quorvel-e2e-a-$$"
NS_B="quorvel-e2e-b-$$"
VETH_A="qe2e-a"
VETH_B="qe2e-b"
netns_up() {
  ip netns add "$NS_A"
  ip netns add "$NS_B"
  ip link add "$VETH_A" netns "$NS_A" type veth peer name "$VETH_B" netns "$NS_B"
  ip -n "$NS_A" addr add 198.18.0.1/24 dev "$VETH_A"
  ip -n "$NS_B" addr add 198.18.0.2/24 dev "$VETH_B"
  local ns dev
  for ns in "$NS_A:$VETH_A" "$NS_B:$VETH_B"; do
    dev="${ns#*:}"
    ns="${ns%%:*}"
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "$dev" up
    # Multicast leaves through the veth without the sender naming an interface.
    ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
  done
}

netns_down() {
  ip netns del "$NS_A" 2>/dev/null || true
  ip netns del "$NS_B" 2>/dev/null || true
}

# The points, inside the New Recording dialog, of the fields a user clicks.
DIALOG_PROTOCOL=(178 125)
DIALOG_UNIVERSES=(158 207)
# The trim bar's two ends on the timeline page in trim mode, in a 1280x800 window (the
# middle of the handles, which run from y 736 to 750).
TRIM_START=(70 743)
TRIM_END=(1274 743)

# Fills in the New Recording dialog (window $1) with protocol $2 (0 Art-Net, 1 sACN) and
# universes $3, leaving the start and stop at "Immediately" and "When stop is pressed".
fill_record_dialog() {
  local dialog="$1" downs=()
  local i
  for ((i = 0; i <= $2; i++)); do downs+=(Down); done
  click_in "$dialog" "${DIALOG_PROTOCOL[@]}"
  sleep 0.5
  xdotool key --delay 120 "${downs[@]}" Return
  sleep 0.3
  click_in "$dialog" "${DIALOG_UNIVERSES[@]}"
  xdotool key ctrl+a
  xdotool type --delay 60 "$3"
}
