#!/usr/bin/env bash
# Checks that each Windows program given imports only DLLs that every Windows
# has, and is a single file: no C++ run time, thread library or toolkit DLL.
#   check-imports.sh PROGRAM.exe...
set -euo pipefail
# advapi32.dll gives the stack protector its random canary.
allowed=(kernel32.dll user32.dll gdi32.dll msvcrt.dll ole32.dll oleaut32.dll oleacc.dll advapi32.dll)
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  if [ -z "$imports" ]; then
    echo "$program: no import table found" >&2
    status=1
    continue
  fi
  for dll in $imports; do
    if [[ " ${allowed[*]} " != *" $dll "* ]]; then
      echo "$program imports $dll, which not every Windows has" >&2
      status=1
    fi
  done
  echo "$(basename "$program"): $(echo $imports)"
done
exit $status
