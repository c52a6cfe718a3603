#!/usr/bin/env bash
# check-no-startup.sh DLL MAP [OBJDUMP]: fails when the DLL, linked without a C runtime
# start-up, holds something that only a start-up would serve: static constructors or
# destructors (.ctors/.dtors), C initializers or TLS callbacks (.CRT), thread-local data
# (.tls, a TLS directory, emulated TLS), MinGW's pseudo-relocations, or calls into the C
# runtime's exit handling (atexit and its kin). Run after every link of the DLL, so that
# the build itself fails.
set -euo pipefail
dll=$1
map=$2
objdump=${3:-i686-w64-mingw32-objdump}

status=0
fail() { echo "check-no-startup: $dll: $*" >&2; status=1; }

# Input sections, as the link map lists them: " .ctors  0xADDRESS  0xSIZE  object".
while read -r name size object; do
  if [ $((size)) -ne 0 ]; then fail "$name from $object needs a start-up to run it"; fi
done < <(grep -E '^ \.(ctors|dtors|ctor|dtor|CRT|tls)([.$][^ ]*)? +0x[0-9a-f]+ +0x[0-9a-f]+ ' "$map" |
  awk '{print $1, $3, $4}')

size=$(sed -n 's/^ *\(0x[0-9a-f]*\) *__rt_psrelocs_size = .*/\1/p' "$map")
if [ -z "$size" ]; then
  fail "the link map does not give the pseudo-relocation list's size"
elif [ $((size)) -ne 0 ]; then
  fail "$((size)) bytes of pseudo-relocations (data imported without __declspec(dllimport))"
fi

headers=$("$objdump" -p "$dll")
if grep -qE '^Entry 9 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Thread Storage Directory' <<<"$headers"; then
  fail "it has a TLS directory"
fi
if "$objdump" -t "$dll" | grep -q '__emutls'; then fail "it uses emulated thread-local storage"; fi
exit_imports=$(sed -n '/The Import Tables/,/The Export Tables/p' <<<"$headers" |
  grep -oiwE '_?(atexit|_onexit|__dllonexit|_initterm|_amsg_exit|_cexit|__getmainargs)' || true)
if [ -n "$exit_imports" ]; then fail "it imports the C runtime's $(echo $exit_imports)"; fi

exit $status
