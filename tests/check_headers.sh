#!/usr/bin/env bash
# Every header of the sources compiles on its own, warnings as errors: each includes what it uses.
# Arguments: the C++ compiler, the source root, then further include directories (GoogleTest's).
# KV_JOBS compilers run at once (default: every processor).
set -u
compiler=$1
root=$2
shift 2
cd "$root" || exit 1
flags=(-std=c++17 -fsyntax-only -msse2 -Wall -Wextra -Wshadow -Werror -I. -Itests)
for dir in "$@"; do flags+=("-I$dir"); done
jobs=${KV_JOBS:-$(nproc)}

compileAlone() {
  local out
  if ! out=$(echo "#include \"$1\"" | "$compiler" "${flags[@]}" -x c++ - 2>&1); then
    printf 'FAIL %s\n%s\n' "$1" "$out"
    return 1
  fi
}

mapfile -t headers < <(find api framework gui modules tests -name '*.h' | sort)
status=0
running=0
for header in "${headers[@]}"; do
  compileAlone "$header" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
[ $status -eq 0 ] && echo "${#headers[@]} headers compile alone"
exit $status
