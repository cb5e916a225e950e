#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine (run as root).
set -euo pipefail
need=()
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzzing harnesses.
# binutils (objcopy) puts the version block into the program; the MinGW windres checks the
# resource script that the Windows build will compile.
for pkg in g++ cmake ninja-build libgtest-dev libgmock-dev clang-format clang libclang-rt-14-dev binutils \
  binutils-mingw-w64-i686; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi
