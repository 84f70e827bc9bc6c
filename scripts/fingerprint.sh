#!/usr/bin/env bash
# Output fingerprints: builds the module files and a fingerprint program (Release, in
# build/fp-linux and build/fp-windows) and prints its lines. Two programs:
#   modules      tests/fingerprint/module_fingerprints: one hash per (module, case), every
#                audio module; golden files in tests/fingerprint/
#   oscillators  tests/oscillators/oscillator_fingerprint: one hash per generator case, every
#                waveform, variant and scenario at many block sizes; golden files in
#                tests/oscillators/fingerprint/
#
#   fingerprint.sh [modules|oscillators] [linux|windows|both] [outfile-prefix]
#       print the lines (modules by default), or write them to <prefix>linux-x64.txt /
#       <prefix>windows-x64.txt (record the golden files: fingerprint.sh both tests/fingerprint/,
#       fingerprint.sh oscillators both tests/oscillators/fingerprint/)
#   fingerprint.sh check [modules|oscillators|all] [linux|windows|both]
#       compare with the golden files (all programs by default) and list every line that differs
#
# Lines before and after a change: run with two prefixes and diff the files of each platform.
# KV_JOBS sets the build's parallel jobs (default: nproc).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KV_JOBS:-$(nproc)}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix}

usage() {
  echo "usage: $0 [modules|oscillators] [linux|windows|both] [outfile-prefix]" >&2
  echo "       $0 check [modules|oscillators|all] [linux|windows|both]" >&2
  exit 2
}

mode=print
programs=(modules)
if [ "${1:-}" = check ]; then
  mode=check
  programs=(modules oscillators)
  shift
fi
case "${1:-}" in
  modules | oscillators) programs=("$1"); shift ;;
  all) [ $mode = check ] || usage; shift ;;
esac
which=${1:-both}
prefix=${2:-}
case "$which" in
  linux) platforms=(linux) ;;
  windows) platforms=(windows) ;;
  both) platforms=(linux windows) ;;
  *) usage ;;
esac

# program name -> build target, its path in the build and its golden file directory
target() { [ "$1" = modules ] && echo module_fingerprints || echo oscillator_fingerprint; }
binary() { [ "$1" = modules ] && echo tests/fingerprint/module_fingerprints || echo tests/oscillators/oscillator_fingerprint; }
golden() { [ "$1" = modules ] && echo tests/fingerprint || echo tests/oscillators/fingerprint; }

needs=(tests)
for platform in "${platforms[@]}"; do
  [ "$platform" = windows ] && needs+=(windows wine) || needs+=(linux)
done
"$root/scripts/setup.sh" "${needs[@]}"

targets=()
for p in "${programs[@]}"; do targets+=("$(target "$p")"); done

status=0
for platform in "${platforms[@]}"; do
  dir=$root/build/fp-$platform
  args=()
  if [ "$platform" = windows ]; then
    args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")
  fi
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=ON "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}" >/dev/null
  if [ "$platform" = windows ]; then
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w
  fi
  name=$platform-x64
  export KV_MODULE_DIR=$dir/kvm
  for p in "${programs[@]}"; do
    program=("$dir/$(binary "$p")")
    if [ "$platform" = windows ]; then
      program=(/usr/lib/wine/wine64 "${program[0]}.exe")
    fi
    if [ $mode = check ]; then
      echo "== $p $name"
      "${program[@]}" --compare "$root/$(golden "$p")/$name.txt" || status=1
    elif [ -n "$prefix" ]; then
      "${program[@]}" >"$prefix$name.txt"
      echo "$prefix$name.txt: $(wc -l <"$prefix$name.txt") fingerprints"
    else
      if [ ${#platforms[@]} -gt 1 ]; then
        echo "== $name"
      fi
      "${program[@]}"
    fi
  done
done
exit $status
