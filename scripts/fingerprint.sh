#!/usr/bin/env bash
# Module output fingerprints: builds the module files and tests/fingerprint/module_fingerprints
# (Release, in build/fp-linux and build/fp-windows) and prints one hash per (module, case).
#
#   fingerprint.sh [linux|windows|both] [outfile-prefix]
#       print the lines, or write them to <prefix>linux-x64.txt / <prefix>windows-x64.txt
#       (record the golden files: fingerprint.sh both tests/fingerprint/)
#   fingerprint.sh check [linux|windows|both]
#       compare with the golden files in tests/fingerprint/ and list every line that differs
#
# Lines before and after a change: run with two prefixes and diff the files of each platform.
# KV_JOBS sets the build's parallel jobs (default: nproc).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KV_JOBS:-$(nproc)}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix}

mode=print
if [ "${1:-}" = check ]; then
  mode=check
  shift
fi
which=${1:-both}
prefix=${2:-}
case "$which" in
  linux) platforms=(linux) ;;
  windows) platforms=(windows) ;;
  both) platforms=(linux windows) ;;
  *) echo "usage: $0 [check] [linux|windows|both] [outfile-prefix]" >&2; exit 2 ;;
esac

needs=(tests)
for platform in "${platforms[@]}"; do
  [ "$platform" = windows ] && needs+=(windows wine) || needs+=(linux)
done
"$root/scripts/setup.sh" "${needs[@]}"

status=0
for platform in "${platforms[@]}"; do
  dir=$root/build/fp-$platform
  args=()
  if [ "$platform" = windows ]; then
    args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")
  fi
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=ON "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target module_fingerprints >/dev/null
  program=("$dir/tests/fingerprint/module_fingerprints")
  if [ "$platform" = windows ]; then
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w
    program=(/usr/lib/wine/wine64 "$dir/tests/fingerprint/module_fingerprints.exe")
  fi
  name=$platform-x64
  export KV_MODULE_DIR=$dir/kvm
  if [ $mode = check ]; then
    echo "== $name"
    "${program[@]}" --compare "$root/tests/fingerprint/$name.txt" || status=1
  elif [ -n "$prefix" ]; then
    "${program[@]}" >"$prefix$name.txt"
    echo "$prefix$name.txt: $(wc -l <"$prefix$name.txt") fingerprints"
  else
    [ ${#platforms[@]} -gt 1 ] && echo "== $name"
    "${program[@]}"
  fi
done
exit $status
