#!/usr/bin/env bash
# Every Windows module file exports MP_GetFactory and nothing else, and imports only the
# system's KERNEL32 and msvcrt (it is linked statically).
set -u
dir=$1
objdump=x86_64-w64-mingw32-objdump
status=0
shopt -s nullglob
files=("$dir"/*.kvm)
if [ ${#files[@]} -eq 0 ]; then echo "no .kvm files in $dir"; exit 1; fi
for f in "${files[@]}"; do
  dump=$("$objdump" -p "$f")
  exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\]' | awk '{print $NF}')
  if [ "$exports" != "MP_GetFactory" ]; then
    echo "FAIL $f exports: $(echo $exports)"; status=1
  fi
  imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for dll in $imports; do
    case "$dll" in kernel32.dll|msvcrt.dll) ;; *) echo "FAIL $f imports $dll"; status=1 ;; esac
  done
  [ $status -eq 0 ] && echo "ok $f: exports MP_GetFactory; imports $imports"
done
exit $status
