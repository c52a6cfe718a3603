#!/usr/bin/env bash
# The package's example host, from the unpacked package alone:
#
#   check_example.sh build PACKAGE_ROOT BUILD_DIR
#       configures examples/ with its own CMakeLists.txt (which finds the package it is in)
#       for MinGW-w64, by -D settings alone, warnings as errors, and builds it: example-host.exe
#       with VexilonDll.dll and front.vxn beside it
#   check_example.sh run PACKAGE_ROOT BUILD_DIR WORK_DIR EMULATOR...
#       copies what the build put together into WORK_DIR, registers the package's stand-in
#       application, runs example-host.exe there under Wine, and checks that it translated
#       the sample beside it and saved the clipboard's sign data
#
# Tools come from the environment: VX_CMAKE, VX_NINJA, VX_MINGW_CC.
set -euo pipefail
mode=$1
root=$2
build=$(realpath -m "$3")

case $mode in
  build)
    # The log sits beside the build folder, in a parent that the other client builds,
    # running at the same time, may not have made yet.
    rm -rf "$build"
    mkdir -p "$(dirname "$build")"
    if ! "$VX_CMAKE" -S "$root/examples" -B "$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$VX_NINJA" \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$VX_MINGW_CC" -DCMAKE_C_FLAGS=-Werror \
        >"$build.log" 2>&1 || ! "$VX_CMAKE" --build "$build" >>"$build.log" 2>&1; then
      echo "FAIL: the example does not build from the package:"; cat "$build.log"; exit 1
    fi
    for file in example-host.exe VexilonDll.dll front.vxn; do
      [ -f "$build/$file" ] || { echo "FAIL: no $file in $build"; exit 1; }
    done
    echo "example-host.exe built from $(basename "$root")/examples"
    ;;
  run)
    work=$(realpath -m "$4")
    emulator=("${@:5}")
    rm -rf "$work"
    mkdir -p "$work"
    cp "$build/example-host.exe" "$build/VexilonDll.dll" "$build/front.vxn" "$work/"
    windows_path() { printf 'Z:%s' "${1//\//\\}"; }
    key='HKCR\Vexilon Sign\shell\open\command'
    trap '"${emulator[@]}" reg delete "HKCR\\Vexilon Sign" /f >/dev/null 2>&1 || true' EXIT
    "${emulator[@]}" reg add "$key" /ve \
      /d "$(windows_path "$root/bin/vexilon-standin.exe") \"%1\"" /f >/dev/null
    code=0
    out=$(cd "$work" && "${emulator[@]}" example-host.exe 2>&1) || code=$?
    out=${out//$'\r'/}
    echo "$out"
    translated="translation: $(windows_path "$work/front.isf")"
    if [ $code -ne 0 ] || ! grep -qxF "$translated" <<<"$out" || [ ! -f "$work/front.isf" ] ||
       ! grep -q '^clipboard: saved to ' <<<"$out"; then
      echo "FAIL: example-host.exe (exit $code) did not translate the sample and save the sign data"
      exit 1
    fi
    rm -rf "$work"
    ;;
  *) echo "usage: check_example.sh build|run PACKAGE_ROOT BUILD_DIR [WORK_DIR EMULATOR...]" >&2
     exit 2 ;;
esac
