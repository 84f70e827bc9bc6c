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
# KV_JOBS: how many processes (compilers and tests) run at once in all, across the builds that
# run side by side; all cores by default.
jobs=${KV_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then echo "KV_JOBS must be a positive number, not '$jobs'" >&2; exit 2; fi
# The total's shares: with three jobs or more the Windows and the clang build run beside the
# native steps with a quarter each (one at least) and the native steps take the rest; with fewer
# the three builds run one after another, each with the whole.
if [ "$jobs" -ge 3 ]; then
  sideJobs=$((jobs / 4 > 0 ? jobs / 4 : 1))
  nativeJobs=$((jobs - 2 * sideJobs))
  beside=true
else
  sideJobs=$jobs
  nativeJobs=$jobs
  beside=false
fi
# Once the Windows build is done its share goes to the Windows tests; the clang build may still
# hold its own.
windowsJobs=$([ $beside = true ] && echo $((jobs - sideJobs)) || echo "$jobs")
# Every share at least 1, and the shares that run at once within the total: a share edited
# wrongly would otherwise pass -j 0 to a build, or run more than KV_JOBS processes unseen.
# Arguments: name=share of each that runs at once.
checkShares() {
  local sum=0 pair
  for pair in "$@"; do
    if ! [[ ${pair#*=} =~ ^-?[0-9]+$ ]] || [ "${pair#*=}" -lt 1 ]; then
      echo "test.sh: the ${pair%%=*} share is '${pair#*=}' of KV_JOBS=$jobs; every share must be 1 or more" >&2
      exit 2
    fi
    sum=$((sum + ${pair#*=}))
  done
  if [ $sum -gt "$jobs" ]; then
    echo "test.sh: the shares that run at once ($*) add up to $sum, more than KV_JOBS=$jobs" >&2
    exit 2
  fi
}
if [ $beside = true ]; then
  checkShares native=$nativeJobs windows-build=$sideJobs clang-build=$sideJobs
  checkShares windows-tests=$windowsJobs clang-build=$sideJobs
else
  checkShares native=$nativeJobs
  checkShares windows-build=$sideJobs
  checkShares windows-tests=$windowsJobs
  checkShares clang-build=$sideJobs
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix}
mkdir -p "$root/build"

# Three jobs run in the background, each in its own process group, while the native tests run:
# making the wine prefix (slow, little processor) and, each with its share of KV_JOBS and at the
# lowest priority, the Windows build and the clang build of the module files and the tests.
# Their output goes to logs that are shown once the native steps are done. A failing run stops
# the builds. With fewer than three jobs the two builds start only after the native steps.
winLog=$root/build/test-windows.log
clangLog=$root/build/test-clang.log
windowsBuilt=
clangBuilt=
startSideBuilds() {
  set -m
  nice -n 19 bash -c 'cmake -S "$1" -B "$1/build/test-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" -DKV_TESTS=ON &&
    cmake --build "$1/build/test-windows" -j "$2"' windows-build "$root" "$sideJobs" >"$winLog" 2>&1 &
  windowsBuilt=$!
  if [ $beside = true ]; then
    nice -n 19 bash -c 'cmake -S "$1" -B "$1/build/test-clang" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_TESTS=ON -DKV_BENCH=OFF &&
      cmake --build "$1/build/test-clang" -j "$2"' clang-build "$root" "$sideJobs" >"$clangLog" 2>&1 &
    clangBuilt=$!
  fi
  set +m
}
# The clang build alone, in the foreground (fewer than three jobs: after the Windows tests).
buildWithClang() {
  cmake -S "$root" -B "$root/build/test-clang" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_TESTS=ON -DKV_BENCH=OFF >"$clangLog" 2>&1 &&
    cmake --build "$root/build/test-clang" -j "$sideJobs" >>"$clangLog" 2>&1
}
set -m
(
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
) &
winePrefixReady=$!
set +m
[ $beside = true ] && startSideBuilds
finish() {
  local status=$?
  if [ $status -ne 0 ]; then
    for build in $windowsBuilt $clangBuilt; do kill -TERM -- -"$build" 2>/dev/null || true; done
  fi
  wait $windowsBuilt $clangBuilt $winePrefixReady 2>/dev/null || true
  exit $status
}
trap finish EXIT

echo "== native tests (ASan + UBSan)"
cmake -S "$root" -B "$root/build/test-linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_TESTS=ON -DKV_SANITIZE=ON -DKV_BENCH=$bench
cmake --build "$root/build/test-linux" -j "$nativeJobs"
# The tests that start processes of their own (the headers-alone test: compilers) take KV_JOBS
# as their count, and run alone.
KV_JOBS=$nativeJobs ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/test-linux" --output-on-failure -j "$nativeJobs"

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
[ $beside = true ] || startSideBuilds
if ! wait $windowsBuilt; then
  cat "$winLog"
  echo "Windows build failed (log: $winLog)" >&2
  exit 1
fi
tail -n 3 "$winLog"
wait $winePrefixReady
KV_JOBS=$windowsJobs ctest --test-dir "$root/build/test-windows" --output-on-failure -j "$windowsJobs"

echo "== clang build of the module files and the tests"
if [ $beside = true ]; then
  wait $clangBuilt
else
  buildWithClang
fi || {
  cat "$clangLog"
  echo "clang build failed (log: $clangLog)" >&2
  exit 1
}
tail -n 1 "$clangLog"
echo "== all tests passed"
