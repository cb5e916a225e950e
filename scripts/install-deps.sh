#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine (run as root).
set -euo pipefail
need=()
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzzing harnesses.
# binutils (objcopy) puts the version block into the program; the MinGW windres checks the
# resource script that the Windows build will compile.
# FLTK shows the window on a real display; Xvfb, xdotool, x11-utils, ImageMagick and python3 let
# the desktop window test drive and photograph it, in the DejaVu fonts.
for pkg in g++ cmake ninja-build libgtest-dev libgmock-dev clang-format clang libclang-rt-14-dev binutils \
  binutils-mingw-w64-i686 \
  libfltk1.3-dev fonts-dejavu-core xvfb xdotool x11-utils imagemagick python3; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi
# The Windows cross build and its tests under Wine (32-bit Wine, hence the i386 architecture); the
# window test there also uses Xvfb, xdotool and ImageMagick from above.
wine_need=()
# GoogleTest comes as sources (googletest), built with the cross compiler for the Wine tests.
for pkg in g++-mingw-w64-i686 wine wine32:i386 wine64 googletest; do
  dpkg -s "$pkg" >/dev/null 2>&1 || wine_need+=("$pkg")
done
if [ ${#wine_need[@]} -gt 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${wine_need[@]}"
fi
