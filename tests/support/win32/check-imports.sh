#!/usr/bin/env bash
# Checks each Windows program given: built for the machine named before it, a
# window program that Windows 7 and later load (subsystem version at most 5.1
# for x86, 5.2 for x64), importing only DLLs that every Windows has, so a
# single file: no C++ run time, thread library or toolkit DLL.
#   check-imports.sh --x64 PROGRAM.exe... --x86 PROGRAM.exe...
set -euo pipefail
# advapi32.dll gives the stack protector its random canary.
allowed=(kernel32.dll user32.dll gdi32.dll msvcrt.dll ole32.dll oleaut32.dll oleacc.dll advapi32.dll)
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
status=0
machine=""
fail() {
  echo "$program: $*" >&2
  status=1
}
for program in "$@"; do
  case "$program" in
    --x64) machine=x64; format=pei-x86-64; magic=PE32+; newest=5.2; continue ;;
    --x86) machine=x86; format=pei-i386; magic=PE32; newest=5.1; continue ;;
  esac
  [ -n "$machine" ] || { echo "usage: $0 --x64 PROGRAM... --x86 PROGRAM..." >&2; exit 2; }
  headers=$("$objdump" -p "$program")
  got_format=$(sed -n 's/.*file format //p' <<<"$headers" | head -1)
  got_magic=$(sed -n 's/^Magic\s.*(\(.*\))/\1/p' <<<"$headers")
  subsystem=$(sed -n 's/^Subsystem\s.*(\(.*\))/\1/p' <<<"$headers")
  version=$(sed -n 's/^MajorSubsystemVersion\s*//p' <<<"$headers").$(sed -n 's/^MinorSubsystemVersion\s*//p' <<<"$headers")
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
  [ "$got_format" = "$format" ] && [ "$got_magic" = "$magic" ] ||
    fail "$got_format ($got_magic), not $machine ($format, $magic)"
  [ "$subsystem" = "Windows GUI" ] || fail "subsystem $subsystem, not Windows GUI"
  # Versions compare as numbers: 5.10 is newer than 5.2.
  if [ "$(printf '%s\n' "$version" "$newest" | sort -t. -k1,1n -k2,2n | tail -1)" != "$newest" ]; then
    fail "subsystem version $version, newer than $newest: older Windows refuse the program"
  fi
  [ -n "$imports" ] || fail "no import table found"
  for dll in $imports; do
    [[ " ${allowed[*]} " == *" $dll "* ]] || fail "imports $dll, which not every Windows has"
  done
  echo "$(basename "$program") $machine ($got_format), subsystem $subsystem $version: $(echo $imports)"
done
exit $status
