#!/usr/bin/env bash
# Every header of the sources compiles on its own, warnings as errors: each includes what it uses.
# Arguments: the C++ compiler, the source root, then further include directories (GoogleTest's).
set -u
compiler=$1
root=$2
shift 2
cd "$root" || exit 1
includes=(-I. -Itests)
for dir in "$@"; do includes+=("-I$dir"); done
status=0
count=0
while IFS= read -r header; do
  count=$((count + 1))
  if ! echo "#include \"$header\"" | "$compiler" -std=c++17 -fsyntax-only -msse2 -Wall -Wextra -Wshadow -Werror \
      "${includes[@]}" -x c++ -; then
    echo "FAIL $header"
    status=1
  fi
done < <(find api framework gui modules tests -name '*.h' | sort)
[ $status -eq 0 ] && echo "$count headers compile alone"
exit $status
