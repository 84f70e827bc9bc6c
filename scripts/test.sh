#!/usr/bin/env bash
# Builds and runs every test: natively under AddressSanitizer and UndefinedBehaviorSanitizer,
# then cross-compiled for Windows and run under wine against the Windows module files. The
# Linux module files and the test programs are also compiled with clang (Release, not run), so
# that the code stays within what both compilers accept under -Werror.
# The benchmarks are built in the sanitizer build too, and given one short run there so that
# they keep working (their figures come from a Release build: see README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=OFF
[ -f "$root/bench/CMakeLists.txt" ] && bench=ON
needs=(linux windows clang tests wine)
[ $bench = ON ] && needs+=(bench)
"$root/scripts/setup.sh" "${needs[@]}"
# KV_JOBS: how many compile (and test) processes run at once; all cores by default.
jobs=${KV_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then echo "KV_JOBS must be a positive number, not '$jobs'" >&2; exit 2; fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix}
mkdir -p "$root/build"

# Three jobs run in the background, each in its own process group, while the native tests run:
# making the wine prefix (slow, little processor) and, at the lowest priority so that they only
# take processors the native steps leave idle, the Windows build and the clang build of the
# module files and the tests. Their output goes to logs that are shown once the native steps are
# done. A failing run stops the builds.
winLog=$root/build/test-windows.log
clangLog=$root/build/test-clang.log
set -m
(
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
) &
winePrefixReady=$!
nice -n 19 bash -c 'cmake -S "$1" -B "$1/build/test-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" -DKV_TESTS=ON &&
  cmake --build "$1/build/test-windows" -j "$2"' windows-build "$root" "$jobs" >"$winLog" 2>&1 &
windowsBuilt=$!
nice -n 19 bash -c 'cmake -S "$1" -B "$1/build/test-clang" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_TESTS=ON -DKV_BENCH=OFF &&
  cmake --build "$1/build/test-clang" -j "$2"' clang-build "$root" "$jobs" >"$clangLog" 2>&1 &
clangBuilt=$!
set +m
finish() {
  local status=$?
  if [ $status -ne 0 ]; then
    kill -TERM -- -$windowsBuilt 2>/dev/null || true
    kill -TERM -- -$clangBuilt 2>/dev/null || true
  fi
  wait $windowsBuilt $clangBuilt $winePrefixReady 2>/dev/null || true
  exit $status
}
trap finish EXIT

echo "== native tests (ASan + UBSan)"
cmake -S "$root" -B "$root/build/test-linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_TESTS=ON -DKV_SANITIZE=ON -DKV_BENCH=$bench
cmake --build "$root/build/test-linux" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/test-linux" --output-on-failure -j "$jobs"

if [ $bench = ON ]; then
  echo "== benchmarks (one short run each)"
  for b in "$root"/build/test-linux/bench/*_bench; do
    if [ -x "$b" ]; then
      # Benchmark registrations live as long as the program, so leak checking is left to the tests.
      ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$b" --benchmark_min_time=0.001 >/dev/null
    fi
  done
fi

echo "== Windows tests (wine)"
if ! wait $windowsBuilt; then
  cat "$winLog"
  echo "Windows build failed (log: $winLog)" >&2
  exit 1
fi
tail -n 3 "$winLog"
wait $winePrefixReady
ctest --test-dir "$root/build/test-windows" --output-on-failure -j "$jobs"

echo "== clang build of the module files and the tests"
if ! wait $clangBuilt; then
  cat "$clangLog"
  echo "clang build failed (log: $clangLog)" >&2
  exit 1
fi
tail -n 1 "$clangLog"
echo "== all tests passed"
