#!/usr/bin/env bash
# The package's example host, from the unpacked package alone:
#
#   check_example.sh build PACKAGE_ROOT BUILD_DIR
#       builds examples/ on Linux with the commands of the host guide's "The example" (a sh
#       block): in a home folder of its own, the parent of BUILD_DIR (which must be
#       ~/example-build), with the package unpacked into it, CFLAGS=-Werror in the
#       environment, and the package's name for the guide's win32 one. Its CMakeLists.txt
#       finds the package it is in; the build puts example-host.exe with VexilonDll.dll and
#       front.vxn beside it. First the same configure without its toolchain file, as a
#       reader who forgets it types it: it must fail, naming the toolchain file
#   check_example.sh run PACKAGE_ROOT BUILD_DIR WORK_DIR EMULATOR...
#       copies what the build put together into WORK_DIR, registers the package's stand-in
#       application, runs example-host.exe there under Wine with the sample named by a
#       relative path, and checks that it translated the sample, by its full path, and
#       saved the clipboard's sign data
#
# Tools come from the environment: VX_CMAKE, VX_VERSION.
set -euo pipefail
mode=$1
root=$2
build=$(realpath -m "$3")
package=$(basename "$root")

case $mode in
  build)
    home=$(dirname "$build")
    log=$home/example-build.log
    [ "$(basename "$build")" = example-build ] || { echo "BUILD_DIR must be .../example-build"; exit 2; }
    # The log sits beside the build folder, in a parent that the other client builds,
    # running at the same time, may not have made yet.
    mkdir -p "$home"
    rm -rf "$build" "$home/example-no-toolchain" "$home/$package"
    ln -s "$root" "$home/$package"
    commands=$(awk '
      /^#+ / { section = $0 }
      /^```sh$/ && section == "### The example" { inside = 1; next }
      /^```/ && inside { inside = 0; next }
      inside { print }
    ' "$root/host-guide.md")
    commands=${commands//VexilonDll-$VX_VERSION-win32/$package}
    if ! grep -q -- '-DCMAKE_TOOLCHAIN_FILE=' <<<"$commands" ||
       ! grep -q -- '-B ~/example-build' <<<"$commands"; then
      echo "FAIL: the guide's \"The example\" has no sh block that configures ~/example-build" \
           "with a toolchain file:"; echo "$commands"; exit 1
    fi
    configure=$(grep -m1 -- '-DCMAKE_TOOLCHAIN_FILE=' <<<"$commands")
    forgotten=$(sed 's/ -DCMAKE_TOOLCHAIN_FILE=[^ ]*//; s|~/example-build|~/example-no-toolchain|' \
                <<<"$configure")
    toolchain="$home/$package/toolchain/mingw-w64.cmake"
    if (cd "$home" && HOME=$home CFLAGS=-Werror bash -c "$forgotten") >"$log" 2>&1 ||
       ! tr -d '\n' <"$log" | tr -s ' ' | grep -qF -- "-DCMAKE_TOOLCHAIN_FILE=$toolchain"; then
      echo "FAIL: without its toolchain file, the example's configure does not stop naming it:"
      echo "\$ $forgotten"; cat "$log"; exit 1
    fi
    echo "without the toolchain file: refused, naming $toolchain"
    if ! (cd "$home" && HOME=$home CFLAGS=-Werror bash -ec "$commands") >"$log" 2>&1; then
      echo "FAIL: the guide's commands do not build the example from the package:"
      echo "$commands" | sed 's/^/$ /'; cat "$log"; exit 1
    fi
    if grep -q 'CMake \(Deprecation \)\?Warning' "$log"; then
      echo "FAIL: the example's configure warns:"; cat "$log"; exit 1
    fi
    for file in example-host.exe VexilonDll.dll front.vxn; do
      [ -f "$build/$file" ] || { echo "FAIL: no $file in $build"; exit 1; }
    done
    echo "example-host.exe built from $package/examples by the guide's commands:"
    echo "$commands" | sed 's/^/$ /'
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
    out=$(cd "$work" && "${emulator[@]}" example-host.exe front.vxn 2>&1) || code=$?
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
