#!/usr/bin/env bash
# Makes a Wine prefix the Windows PC of the tests (docs/windows.md, "The Windows PC under Wine"):
# boots it once (with one persistent wineserver), puts the stand-ins for what Wine lacks into its
# system folder for 32-bit programs, and enables the stand-in DLLs for the updater alone. Each test
# then brings a fresh simulated PC (ZENTOR_SIM_ROOT) into the prefix through zentor-run.
#   scripts/wine-pc.sh PREFIX [BIN]
# BIN is the folder of the Windows PC's programs (default build/windows/cross/bin/winepc). Run it again
# after a rebuild: it only copies and sets what it sets. WINEDEBUG=-all unless set; needs DISPLAY or
# none of Wine's windows (the tests that open one start their own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: scripts/wine-pc.sh PREFIX [BIN]" >&2; exit 1; }
export WINEPREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
bin=$(cd "${2:-build/windows/cross/bin/winepc}" && pwd)
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

for f in cfgmgr32.dll iphlpapi.dll powrprof.dll zentor-system-tool.exe zentor-run.exe; do
  [ -f "$bin/$f" ] || { echo "wine-pc: $bin/$f is not built" >&2; exit 1; }
done

# One persistent server and a booted prefix: otherwise Wine's background services hold the output of
# the first program and every start stalls on them.
wineserver -p >/dev/null 2>&1 || true # already running: fine
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 </dev/null
fi

# The 32-bit programs' system folder: syswow64 in a 64-bit prefix, where a 32-bit program's
# C:\windows\system32 leads.
windows=$WINEPREFIX/drive_c/windows
system=$windows/system32
[ -d "$windows/syswow64" ] && system=$windows/syswow64

# The stand-in DLLs go where the updater's search for a system DLL looks (never beside the updater),
# enabled for it alone; Wine's own stay for every other program.
cp "$bin/cfgmgr32.dll" "$bin/iphlpapi.dll" "$bin/powrprof.dll" "$system/"
for dll in cfgmgr32 iphlpapi powrprof; do
  wine reg add 'HKCU\Software\Wine\AppDefaults\Zentor_FwUpdate.exe\DllOverrides' /v "$dll" /t REG_SZ \
    /d native /f >/dev/null 2>&1 </dev/null
done

# The system programs the updater starts by name, where Windows keeps them: Wine runs a program file
# it finds there as it is, so the stand-ins take the place of its own. cmd.exe stays Wine's.
mkdir -p "$system/WindowsPowerShell/v1.0"
cp "$bin/zentor-system-tool.exe" "$system/WindowsPowerShell/v1.0/powershell.exe"
cp "$bin/zentor-system-tool.exe" "$system/shutdown.exe"
# Wine's desktop kept up for the session (zentor-run --hold-desktop), so that no program waits for
# it to start again; it ends with the prefix's server (wineserver -k).
if [ ! -f "$WINEPREFIX/.zentor-desktop-held" ] || ! kill -0 "$(cat "$WINEPREFIX/.zentor-desktop-held")" 2>/dev/null; then
  wine "$bin/zentor-run.exe" --hold-desktop </dev/null >/dev/null 2>&1 &
  echo $! >"$WINEPREFIX/.zentor-desktop-held"
fi
echo "$WINEPREFIX"
