#!/usr/bin/env bash
# Builds Zentor_FwUpdate.exe and Halvet.exe for 32-bit Windows with the MinGW-w64 cross compiler,
# into build/windows/bin (or the folder given as the first argument). Both run on a Windows PC as
# they are: no DLL of the build goes beside them.
#   scripts/build-windows.sh [output-folder]
# JOBS sets the parallel build jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build/windows/bin}
jobs=${JOBS:-2}

need=()
for pkg in g++ cmake ninja-build libgtest-dev googletest g++-mingw-w64-i686 binutils-mingw-w64-i686 file; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing ${need[*]}"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

# The version information is written by a build tool, which must run here: it comes from a build
# for this machine, the one named by ZENTOR_HOST_BUILD (the test command passes its plain build) or
# a small one of its own.
host=${ZENTOR_HOST_BUILD:-build/windows/host}
echo "== build tool for this machine (in $host)"
[ -f "$host/CMakeCache.txt" ] || cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$host" -j "$jobs" make-version-info

echo "== cross build for 32-bit Windows"
# RelWithDebInfo (-O2), as the Linux build; the deliverables are stripped when linked.
cmake -S . -B build/windows/cross -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" \
  -DZENTOR_HOST_MAKE_VERSION_INFO="$(cd "$host" && pwd)/resources/make-version-info" >/dev/null
ninja -C build/windows/cross -j "$jobs" Zentor_FwUpdate Halvet

mkdir -p "$out"
cp build/windows/cross/bin/Zentor_FwUpdate.exe build/windows/cross/bin/Halvet.exe "$out/"

# What a Windows PC will see: 32-bit PE files, the updater a console program, the launcher without
# one, each with its manifest, and the updater with its version information.
fail() {
  echo "build-windows: $*" >&2
  exit 1
}
grep -q 'PE32 executable (console) Intel 80386' <<<"$(file "$out/Zentor_FwUpdate.exe")" || fail "Zentor_FwUpdate.exe is no 32-bit console program"
grep -q 'PE32 executable (GUI) Intel 80386' <<<"$(file "$out/Halvet.exe")" || fail "Halvet.exe is no 32-bit program without console"
rsrc() { i686-w64-mingw32-objdump -s -j .rsrc "$1" >/dev/null 2>&1 || fail "$1 has no resources"; }
rsrc "$out/Zentor_FwUpdate.exe"
rsrc "$out/Halvet.exe"
grep -q 'level="requireAdministrator"' "$out/Zentor_FwUpdate.exe" || fail "Zentor_FwUpdate.exe: manifest missing"
grep -q 'Microsoft.Windows.Common-Controls' "$out/Zentor_FwUpdate.exe" || fail "Zentor_FwUpdate.exe: common controls 6 missing"
grep -q 'level="asInvoker"' "$out/Halvet.exe" || fail "Halvet.exe: manifest missing"
wide_strings=$(strings -el "$out/Zentor_FwUpdate.exe")
grep -qx 'VS_VERSION_INFO' <<<"$wide_strings" || fail "Zentor_FwUpdate.exe: version information missing"
grep -qx 'ProductVersion' <<<"$wide_strings" || fail "Zentor_FwUpdate.exe: ProductVersion missing"
# The simulated PC's clock belongs to the test builds only (docs/windows.md).
for exe in Zentor_FwUpdate.exe Halvet.exe; do
  ! strings -el "$out/$exe" | grep -q ZENTOR_SIM_TIME_SCALE || fail "$exe carries the test builds' clock"
done

echo "== built into $out"
file "$out/Zentor_FwUpdate.exe" "$out/Halvet.exe"
