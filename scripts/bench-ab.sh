#!/usr/bin/env bash
# Speed of this tree against a baseline revision, as a ratio: the baseline's module files and
# this tree's (working copy, uncommitted changes included) run in the same benchmark programs,
# "old/..." and "new/..." interleaved at random in one run on one pinned core, and the medians
# of the repetitions (CPU time) are compared.
#
#   bench-ab.sh <baseline-git-rev> [benchmark filter regex]
#
# KV_BENCH_PROGRAMS  programs of bench/ to run (default: every one), e.g. "filters_bench"
# KV_BENCH_CORE      core to pin to (default: the last one)
# KV_BENCH_REPETITIONS (default 5), KV_BENCH_MIN_TIME (seconds per run, default the library's)
# KV_JOBS            parallel build jobs (default: nproc)
# The baseline is built once into build/ab-base-<rev> and kept; this tree into build/ab-new.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 <baseline-git-rev> [benchmark filter regex]" >&2
  exit 2
fi
rev=$(git -C "$root" rev-parse --verify "$1^{commit}")
filter=${2:-.}
jobs=${KV_JOBS:-$(nproc)}
core=${KV_BENCH_CORE:-$(($(nproc) - 1))}
repetitions=${KV_BENCH_REPETITIONS:-5}
"$root/scripts/setup.sh" linux bench

# The baseline's module files: its tree exported and built alone.
base=$root/build/ab-base-${rev:0:12}
if [ ! -f "$base/built" ]; then
  echo "building the baseline ${rev:0:12} in $base" >&2
  rm -rf "$base"
  mkdir -p "$base/src"
  git -C "$root" archive "$rev" | tar -x -C "$base/src"
  cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_MODULE_DIR="$base/kvm" >/dev/null
  cmake --build "$base/build" -j "$jobs" >/dev/null
  touch "$base/built"
fi

# This tree: its module files and the benchmark programs.
new=$root/build/ab-new
echo "building this tree in $new" >&2
cmake -S "$root" -B "$new" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=ON -DKV_MODULE_DIR="$new/kvm" >/dev/null
cmake --build "$new" -j "$jobs" >/dev/null

programs=${KV_BENCH_PROGRAMS:-$(cd "$new/bench" && ls -- *_bench)}
options=(--benchmark_filter="$filter" --benchmark_repetitions="$repetitions"
         --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
         --benchmark_format=csv)
if [ -n "${KV_BENCH_MIN_TIME:-}" ]; then
  options+=(--benchmark_min_time="$KV_BENCH_MIN_TIME")
fi
export KV_MODULE_DIR=$new/kvm KV_BENCH_BASELINE_DIR=$base/kvm

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for program in $programs; do
  # The benchmarks in registration order, which the table keeps.
  "$new/bench/$program" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null >"$out/$program.list" || true
  if [ ! -s "$out/$program.list" ]; then
    continue
  fi
  echo "running $program on core $core" >&2
  taskset -c "$core" "$new/bench/$program" "${options[@]}" >"$out/$program.csv" 2>"$out/$program.err" || {
    cat "$out/$program.err" >&2
    exit 1
  }
done

# The table is keyed by name: a name that two programs share would show only one of them.
shared=$(cat "$out"/*.list 2>/dev/null | sed -n "s|^new/||p" | sort | uniq -d)
if [ -n "$shared" ]; then
  echo "benchmark names in more than one program, each shown once in the table:" $shared >&2
fi
echo "baseline ${rev:0:12} against this tree; core $core, median of $repetitions, CPU time per iteration"
cat "$out"/*.list 2>/dev/null | sed -n "s|^new/||p" >"$out/order" || true
cat "$out"/*.csv 2>/dev/null | awk -F, -v orderFile="$out/order" '
  function ns(value, unit) {
    if (unit == "us") return value * 1e3
    if (unit == "ms") return value * 1e6
    if (unit == "s") return value * 1e9
    return value
  }
  BEGIN {
    while ((getline line < orderFile) > 0)
      if (!(line in seen)) { seen[line] = 1; order[++count] = line; if (length(line) > width) width = length(line) }
  }
  {
    name = $1
    gsub(/"/, "", name)
    if (name !~ /_median$/ || name !~ /^(new|old)\//) next
    sub(/_median$/, "", name)
    set = substr(name, 1, 3)
    bench = substr(name, 5)
    time[set, bench] = ns($4, $5)
    failed[set, bench] = ($9 == "true")
  }
  END {
    if (count == 0) { print "no benchmark matched"; exit 1 }
    if (width < 9) width = 9
    format = "%-" width "s %14s %14s %9s\n"
    printf format, "benchmark", "old (ns)", "new (ns)", "new/old"
    for (i = 1; i <= count; ++i) {
      b = order[i]
      o = ((("old", b) in time) && !failed["old", b]) ? sprintf("%.2f", time["old", b]) : "-"
      n = ((("new", b) in time) && !failed["new", b]) ? sprintf("%.2f", time["new", b]) : "-"
      r = (o != "-" && n != "-" && time["old", b] > 0) ? sprintf("%.3f", time["new", b] / time["old", b]) : "-"
      printf format, b, o, n, r
    }
  }'
