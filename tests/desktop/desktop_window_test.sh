#!/usr/bin/env bash
# The window on a real X display: Zentor_FwUpdate started without arguments in a fresh simulated PC,
# shown by the desktop view on an Xvfb of its own, at the screen's DPI or at the one the PC declares.
# Checks the window's size and place as the X server has them, the controls' rectangles as the
# toolkit holds them, the blue notice lines in a screenshot, and the Escape key and the close box
# used for real.
#
# usage: desktop_window_test.sh BUILD_DIR
# ZENTOR_DESKTOP_SHOTS=DIR keeps a screenshot of each window there (window-<dpi>dpi.png).
set -euo pipefail

build=${1:?usage: desktop_window_test.sh BUILD_DIR}
bin=$build/bin
if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
for tool in xdotool xwininfo xdpyinfo import convert python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

work=$(mktemp -d /tmp/zentor-desktop-XXXXXX)
xvfb_pid=
app_pid=
cleanup() {
  set +e
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits up to about ten seconds for a command to succeed.
await() {
  local i
  for i in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A key of the last screen report ("Rect" of [Control.14], or of [Window] when the id is "Window").
report_value() {
  local section=$1 key=$2
  awk -v s="[$section]" -v k="$key" '
    /^\[/ { inside = ($0 == s) }
    inside && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$work/report.ini"
}

# Starts Xvfb on a free display at the DPI; sets DISPLAY.
start_xvfb() {
  local dpi=$1
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$dpi" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  await test -s "$work/display" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=:$(head -1 "$work/display")
  await xdpyinfo >/dev/null 2>&1 || { echo "FAIL: Xvfb on $DISPLAY does not answer"; cat "$work/xvfb.log"; exit 1; }
}

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  unset DISPLAY
}

# How many pixels of exactly that colour a rectangle of the screenshot holds.
count_colour() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "$colour" -fill white -opaque "$colour" \
    -format '%[fx:round(mean*w*h)]' info:
}

# The close box: the window manager's request to close the window (WM_DELETE_WINDOW), sent as a
# window manager sends it; Xvfb runs none.
close_window() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PY
}

# Waits for the program's end in the journal; checks its exit status and the journal's code.
expect_end() {
  local name=$1 how=$2 status=$3 journal=$4 pc=$5
  local code=0
  if await grep -q 'Zentor_FwUpdate: exit code=' "$pc/journal.log"; then
    wait "$app_pid" || code=$?
    [ "$code" -eq "$status" ] || fail "$name: exit status $code after $how, expected $status"
    grep -q "Zentor_FwUpdate: exit code=$journal\$" "$pc/journal.log" ||
      fail "$name: after $how the journal has $(grep 'Zentor_FwUpdate: exit code=' "$pc/journal.log"), expected $journal"
  else
    fail "$name: $how did not end the program"
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  app_pid=
}

# One case: the X server's DPI, the DPI that machine.ini declares (or -), the window's size, and
# the expected rectangles (left,top,right,bottom in client coordinates) of the notice caption (12),
# the notice text (11), Check (101), Exit (100), the log box (14) and the progress bar (20).
run_case() {
  local xdpi=$1 pcdpi=$2 size=$3 r12=$4 r11=$5 r101=$6 r100=$7 r14=$8 r20=$9 ending=${10}
  local name="X server at $xdpi dpi, PC declares $pcdpi"
  echo "--- $name"
  local pc=$work/pc-$xdpi-$pcdpi pkg=$work/pkg-$xdpi-$pcdpi
  "$bin/zentor-sim" new-pc "$pc" >/dev/null
  "$bin/zentor-sim" new-package "$pkg" >/dev/null
  [ "$pcdpi" != - ] && "$bin/zentor-sim" --pc "$pc" pc set Screen "Dpi=$pcdpi" >/dev/null
  : >"$pc/journal.log"
  rm -f "$work/report.ini"
  start_xvfb "$xdpi"

  (cd "$pkg" && ZENTOR_SIM_ROOT=$pc ZENTOR_SIM_TIME_SCALE=100 ZENTOR_DESKTOP_REPORT=$work/report.ini \
    exec ./Zentor_FwUpdate) >"$work/program.out" 2>&1 &
  app_pid=$!
  local wid
  wid_found() { wid=$(xdotool search --name "firmware update" 2>/dev/null | head -1) && [ -n "$wid" ]; }
  # The opening lines are in the log box once its last one, the time, is there.
  opened() { [ -f "$work/report.ini" ] && grep -q '^Text=.*Time: ' "$work/report.ini"; }
  if ! await wid_found || ! await opened; then
    fail "$name: the window did not open on $DISPLAY; the program printed: $(cat "$work/program.out")"
    tail -3 "$pc/journal.log"
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    stop_xvfb
    return
  fi
  sleep 0.3 # the last paint

  # The window's size, from the X server; centred on the 1280 x 1024 screen.
  local geometry
  geometry=$(xwininfo -id "$wid")
  local wx wy ww wh
  wx=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$geometry")
  wy=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")
  ww=$(awk '/Width:/ { print $NF }' <<<"$geometry")
  wh=$(awk '/Height:/ { print $NF }' <<<"$geometry")
  [ "${ww}x${wh}" = "$size" ] || fail "$name: window is ${ww}x${wh}, expected $size"
  local ex=$(((1280 - ww) / 2)) ey=$(((1024 - wh) / 2))
  [ "$wx,$wy" = "$ex,$ey" ] || fail "$name: window at $wx,$wy, expected $ex,$ey (centred)"

  # The controls as the toolkit placed them.
  local id expected actual
  for pair in 12:$r12 11:$r11 101:$r101 100:$r100 14:$r14 20:$r20; do
    id=${pair%%:*}
    expected=${pair#*:}
    actual=$(report_value "Control.$id" Rect)
    [ "$actual" = "$expected" ] || fail "$name: control $id at $actual, expected $expected"
  done

  # The notice lines are pure blue on the window's grey; the caption above them is black.
  local shot=$work/shot-$xdpi-$pcdpi.png
  import -window root "$shot"
  local l t r b blue
  IFS=, read -r l t r b <<<"$r11"
  blue=$(count_colour "$shot" $((wx + l)) $((wy + t)) $((r - l)) $((b - t)) 'rgb(0,0,255)')
  [ "$blue" -gt 200 ] || fail "$name: only $blue blue pixels in the notice text"
  IFS=, read -r l t r b <<<"$r12"
  blue=$(count_colour "$shot" $((wx + l)) $((wy + t)) $((r - l)) $((b - t)) 'rgb(0,0,255)')
  [ "$blue" -eq 0 ] || fail "$name: $blue blue pixels in the caption"
  grey=$(count_colour "$shot" "$wx" $((wy + wh - 20)) "$ww" 10 'rgb(240,240,240)')
  [ "$grey" -eq $((ww * 10)) ] || fail "$name: the window's bottom edge is not all light grey ($grey of $((ww * 10)))"
  if [ -n "${ZENTOR_DESKTOP_SHOTS:-}" ]; then
    mkdir -p "$ZENTOR_DESKTOP_SHOTS"
    convert "$shot" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$ZENTOR_DESKTOP_SHOTS/window-$(report_value Screen Dpi)dpi.png"
  fi

  # Escape while the window is idle does nothing: no message loop looks for it then.
  xdotool mousemove $((wx + ww / 2)) $((wy + 10)) key Escape
  sleep 0.5
  kill -0 "$app_pid" 2>/dev/null || fail "$name: Escape on the idle window ended the program"

  if [ "$ending" = escape ]; then
    # Escape during Check ends the program with 20. The program is held while the click and the
    # key go in, so that the key waits for the first log line of Check instead of racing it.
    IFS=, read -r l t r b <<<"$r101"
    kill -STOP "$app_pid"
    xdotool mousemove $((wx + (l + r) / 2)) $((wy + (t + b) / 2)) click 1 key Escape
    sleep 0.2 # the X server has delivered both
    kill -CONT "$app_pid"
    expect_end "$name" "Escape during Check" 20 0x0014 "$pc"
  else
    # The close box ends the program with 0.
    close_window "$wid"
    expect_end "$name" "the close box" 0 0x0000 "$pc"
  fi
  stop_xvfb
}

#        X dpi PC dpi size  caption 12     notice 11      Check 101       Exit 100        log 14           progress 20     end
run_case 96 - 700x600 12,12,675,45 20,65,675,137 10,187,110,218 465,187,565,218 10,267,675,514 10,526,675,550 escape
run_case 144 - 1050x900 12,12,1012,59 20,79,1012,184 10,259,160,298 702,259,852,298 10,358,1012,777 10,789,1012,825 close
run_case 96 120 875x750 12,12,843,52 20,72,843,161 10,223,135,258 583,223,708,258 10,313,843,645 10,657,843,687 escape

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
