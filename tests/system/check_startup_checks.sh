#!/usr/bin/env bash
# check_startup_checks.sh CHECKER COMPILER OBJDUMP LINK-OPTION... : the safeguards of a DLL
# linked without a C runtime start-up catch what would need one. Links small DLLs with the
# DLL's own link options: a clean one passes cmake/check-no-startup.sh; one with a static
# constructor fails it; thread-local data, an atexit handler and data imported without
# __declspec(dllimport) fail the link itself.
set -euo pipefail
checker=$1 compiler=$2 objdump=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

entry='extern "C" int __stdcall DllMain(void*, unsigned long, void*) { return Use(); }'
declare -A probes=(
  [clean]='static int Use() { return 1; }'
  [constructor]='static volatile int made; struct Maker { Maker() { made = 1; } } maker;
                 static int Use() { return made; }'
  [thread-local]='thread_local int count; static int Use() { return ++count; }'
  [atexit]='#include <cstdlib>
            static void Bye() {} static int Use() { return std::atexit(Bye); }'
  [auto-import]='extern "C" int _fmode; static int Use() { return _fmode; }'
)
for probe in clean constructor thread-local atexit auto-import; do
  printf '%s\n%s\n' "${probes[$probe]}" "$entry" >"$work/$probe.cpp"
  linked=0 checked=0
  if "$compiler" -std=c++17 -O2 -shared "$@" -Wl,-Map,"$work/$probe.map" -o "$work/$probe.dll" \
       "$work/$probe.cpp" -lkernel32 -lmsvcrt -lgcc >"$work/$probe.log" 2>&1; then
    linked=1
    "$checker" "$work/$probe.dll" "$work/$probe.map" "$objdump" >>"$work/$probe.log" 2>&1 &&
      checked=1
  fi
  if [ "$probe" = clean ]; then
    [ $linked = 1 ] && [ $checked = 1 ] || { echo "clean DLL refused:"; cat "$work/$probe.log"; status=1; }
  elif [ $linked = 1 ] && [ $checked = 1 ]; then
    echo "a DLL with $probe linked and passed the check"; status=1
  fi
done
[ $status -eq 0 ] && echo "start-up safeguards hold: constructor, thread-local, atexit, auto-import"
exit $status
