#!/usr/bin/env bash
# Runs the hostile-host validator over a range of seeds, several seeds at once, and lists the
# seeds that fail with the modules they fail in.
#
#   bash scripts/validate.sh native|wine FIRST-LAST [SCALE]
#
# native runs the build that scripts/test.sh makes (ASan + UBSan), wine the Windows build.
# KV_JOBS sets how many seeds run at once (default: the number of processors). The output of
# each seed is kept in build/validate/<platform>-scale<SCALE>/seed-<n>.log; a failing seed is
# rerun alone with KV_VALIDATOR_SEED=<n> KV_VALIDATOR_SCALE=<SCALE> and the module's filter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { echo "usage: bash scripts/validate.sh native|wine FIRST-LAST [SCALE]" >&2; exit 2; }
[ $# -ge 2 ] || usage
platform=$1
[[ $2 =~ ^([0-9]+)-([0-9]+)$ ]] || usage
first=${BASH_REMATCH[1]}
last=${BASH_REMATCH[2]}
scale=${3:-1}
jobs=${KV_JOBS:-$(nproc)}

case $platform in
native) "$root/scripts/setup.sh" linux tests ;;
wine) "$root/scripts/setup.sh" windows tests wine ;;
*) usage ;;
esac
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix}
case $platform in
native)
  build=$root/build/test-linux
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_TESTS=ON -DKV_SANITIZE=ON
  runner=
  program=$build/tests/validator/validator
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ;;
wine)
  build=$root/build/test-windows
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DKV_TESTS=ON
  runner=/usr/lib/wine/wine64
  program=$build/tests/validator/validator.exe
  ;;
*) usage ;;
esac
cmake --build "$build" -j "$jobs" --target validator
if [ $platform = wine ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
fi

logs=$root/build/validate/$platform-scale$scale
rm -rf "$logs"
mkdir -p "$logs"
export KV_MODULE_DIR=$build/kvm KV_VALIDATOR_SCALE=$scale
run_seed() {
  # $runner is empty natively, the wine loader otherwise.
  if KV_VALIDATOR_SEED=$1 $runner "$program" --gtest_filter='AudioModules/HostileHost.*' \
      >"$logs/seed-$1.log" 2>&1; then
    rm "$logs/seed-$1.log"
  fi
}
export -f run_seed
export logs program runner

echo "validator: $platform, seeds $first-$last, scale $scale, $jobs at once; logs in $logs"
start=$(date +%s)
seq "$first" "$last" | xargs -P "$jobs" -I{} bash -c 'run_seed {}'
elapsed=$(( $(date +%s) - start ))

failed=0
for seed in $(seq "$first" "$last"); do
  log=$logs/seed-$seed.log
  [ -f "$log" ] || continue
  failed=$((failed + 1))
  modules=$(sed -n 's/^\[  FAILED  \] AudioModules\/HostileHost\.[^/]*\/\([^ ,]*\).*/\1/p' "$log" | sort -u | tr '\n' ' ')
  what=$(grep -o -m1 -E 'is -?(inf|nan) while|write outside the buffer|ran longer than [0-9]+ s|ERROR: AddressSanitizer: [a-z-]+|runtime error: .{0,60}' "$log" | head -1 || true)
  echo "seed $seed: ${modules:-program stopped} (${what:-see $log})"
done
echo "validator: $failed of $((last - first + 1)) seeds failed, $((elapsed / 60)) min $((elapsed % 60)) s"
[ $failed -eq 0 ]
