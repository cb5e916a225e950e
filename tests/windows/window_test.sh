#!/bin/bash
# Opens the Win32 window under Wine on a virtual X display: runs the window tests, then leaves the
# window open for a screenshot and ends it with real keys (Escape gives 20, Alt+F4 gives 0).
#   tests/windows/window_test.sh <window_tests.exe> [output folder for the screenshot]
# Needs wine (with wine32), xvfb, xdotool and imagemagick (scripts/install-deps.sh).
set -u
exe=$(realpath "$1")
out=$(realpath -m "${2:-$(dirname "$exe")}")
mkdir -p "$out"
title="Orvana Thunderbolt 3 Dock Varo_Vantra Dock firmware update"

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the descriptor it is given.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One persistent server, and the prefix made before anything is measured; their output goes
# nowhere, or Wine's background services hold the pipe of the first command open.
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1

failed=0
check() { # name, wanted exit code, actual
    if [ "$2" = "$3" ]; then
        echo "PASS $1"
    else
        echo "FAIL $1: exit code $3, expected $2"
        failed=1
    fi
}

timeout 120 wine "$exe" "${@:3}"
check "window tests" 0 $?

# The window with real keys: wait for it, photograph it, then press the key.
demo() { # key, wanted exit code, screenshot file or empty
    wine "$exe" --demo >/dev/null 2>&1 &
    local pid=$! window
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
    if [ -z "$window" ]; then
        kill "$pid" 2>/dev/null
        check "window shown for $1" found missing
        return
    fi
    sleep 1 # the first paint
    if [ -n "$3" ]; then
        import -window root "$out/$3"
        # The notice is drawn in pure blue: some of its pixels must be on the screen.
        local blue
        blue=$(convert "$out/$3" -alpha off -fill black +opaque "rgb(0,0,255)" -fill white -opaque "rgb(0,0,255)" \
            -format "%[fx:mean>0]" info:)
        check "blue notice in the screenshot" 1 "$blue"
    fi
    # Without a window manager the keyboard follows the pointer: click into the log box first.
    xdotool mousemove --window "$window" 300 400 click 1
    sleep 0.5
    xdotool key "$1"
    local code
    if wait_for "$pid"; then code=$status; else code=timeout; fi
    check "$1 ends the window" "$2" "$code"
}
wait_for() {
    local end=$((SECONDS + 20))
    while kill -0 "$1" 2>/dev/null; do
        [ $SECONDS -ge $end ] && { kill "$1"; return 1; }
        sleep 0.2
    done
    wait "$1"
    status=$?
}
demo Escape 20 window.png
demo alt+F4 0 ""
[ $failed = 0 ] && echo "screenshot: $out/window.png"
exit $failed
