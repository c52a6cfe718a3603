#!/usr/bin/env bash
# The delay-load client under Wine, in a folder of its own: it starts without VexilonDll.dll
# beside it and says so (exit 3); with the DLL beside it, it binds the exports at their first
# calls (exit 0).
#
#   check_delayload.sh CLIENT_EXE PACKAGE_ROOT WORK_DIR EMULATOR...
set -euo pipefail
exe=$1
root=$2
work=$3
emulator=("${@:4}")
status=0

rm -rf "$work"
mkdir -p "$work"
cp "$exe" "$work/client.exe"
run() {
  code=0
  out=$(cd "$work" && "${emulator[@]}" client.exe 2>&1) || code=$?
  out=${out//$'\r'/}
  echo "$out"
}
run
if [ $code -ne 3 ]; then
  echo "FAIL: without VexilonDll.dll the client exits $code, not 3 (started, went on without it)"
  status=1
fi
cp "$root/bin/VexilonDll.dll" "$work/"
run
if [ $code -ne 0 ]; then
  echo "FAIL: with VexilonDll.dll beside it the client exits $code"; status=1
fi
rm -rf "$work"
exit $status
