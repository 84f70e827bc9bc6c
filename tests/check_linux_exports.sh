#!/usr/bin/env bash
# Every Linux module file exports MP_GetFactory and nothing else.
set -u
dir=$1
status=0
shopt -s nullglob
files=("$dir"/*.kvm)
if [ ${#files[@]} -eq 0 ]; then echo "no .kvm files in $dir"; exit 1; fi
for f in "${files[@]}"; do
  exports=$(nm -D --defined-only "$f" | awk '{print $3}' | tr '\n' ' ')
  if [ "$exports" != "MP_GetFactory " ]; then
    echo "FAIL $f exports: $exports"; status=1
  else
    echo "ok $f"
  fi
done
exit $status
