#!/usr/bin/env bash
# Builds the six module files for both platforms: dist/linux-x64/ and dist/windows-x64/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" linux windows
# KV_JOBS: how many compile (and test) processes run at once; all cores by default.
jobs=${KV_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then echo "KV_JOBS must be a positive number, not '$jobs'" >&2; exit 2; fi

cmake -S "$root" -B "$root/build/dist-linux" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKV_MODULE_DIR="$root/dist/linux-x64"
cmake --build "$root/build/dist-linux" -j "$jobs"

cmake -S "$root" -B "$root/build/dist-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DKV_MODULE_DIR="$root/dist/windows-x64"
cmake --build "$root/build/dist-windows" -j "$jobs"

ls -l "$root/dist/linux-x64" "$root/dist/windows-x64" 2>/dev/null || echo "no module file has landed yet"
