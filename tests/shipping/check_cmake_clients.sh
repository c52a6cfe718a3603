#!/usr/bin/env bash
# Configures a host's CMake project (cmake_client/) against the unpacked packages, as a host
# developer would: on Linux with the package's own toolchain file, and nothing more; or the
# toolchain given by -D settings alone, the packages on CMAKE_PREFIX_PATH.
# find_package(VexilonDll 1.0 CONFIG REQUIRED) must take the package of the toolchain's
# architecture whatever the order of the paths, and refuse the other architecture's with a
# message that names it.
#
#   check_cmake_clients.sh WORK_DIR EXPORTS_FILE CASE...
#
# A CASE is "KIND|ARCH|PACKAGE_ROOT[,PACKAGE_ROOT]|EXPECT", the roots in their order on
# CMAKE_PREFIX_PATH:
#   KIND    toolchain (the toolchain/mingw-w64.cmake of the one PACKAGE_ROOT, which is not put
#           on CMAKE_PREFIX_PATH: MinGW-w64's gcc as that file names it), mingw (MinGW-w64
#           gcc) or msvc (clang for the MSVC ABI with lld-link: freestanding, as there are no
#           MSVC libraries here; see client.c)
#   ARCH    i686 or x86_64
#   EXPECT  build    configure and build WORK_DIR/KIND-ARCH/vexclient.exe, which imports by
#                    name every export, with VexilonDll.dll and the stand-in beside it (for
#                    the toolchain, WORK_DIR/mingw-ARCH), and the delay-loaded host in
#                    delayload/ with VexilonDll.dll beside it, which imports nothing of the
#                    DLL when it loads (for the MSVC ABI: its link command, which delay-loads
#                    the DLL)
#           found    configure only (the project checks which package it took)
#           refused  the configure fails, naming the architecture of the package it saw
#
# Tools come from the environment: VX_CMAKE, VX_NINJA, VX_MINGW_CC_i686, VX_MINGW_CC_x86_64,
# VX_CLANG, VX_LLD_LINK, VX_LLVM_DLLTOOL, VX_OBJDUMP.
set -euo pipefail
work=$(realpath -m "$1")
exports_file=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/client_imports.sh"
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$work"
mkdir -p "$work"

# The system's import libraries for a freestanding MSVC-ABI program, made from small .def
# files (32-bit stdcall names; x64 names are plain).
system_libraries() {
  local arch=$1 machine=i386 folder=$work/system-$1 libraries=()
  [ "$arch" = x86_64 ] && machine=i386:x86-64
  mkdir -p "$folder"
  for library in kernel32 user32 advapi32; do
    local def=$here/system-imports/$library.def
    if [ "$arch" = x86_64 ]; then
      sed 's/@[0-9]\+$//' "$def" >"$folder/$library.def"
      def=$folder/$library.def
    fi
    "$VX_LLVM_DLLTOOL" -m "$machine" -d "$def" -k -l "$folder/$library.lib"
    libraries+=("$folder/$library.lib")
  done
  local IFS=';'
  echo "${libraries[*]}"
}

for case in "$@"; do
  IFS='|' read -r kind arch roots expect <<<"$case"
  bits=32 other_bits=64
  [ "$arch" = x86_64 ] && bits=64 other_bits=32
  expected="" others=""
  IFS=',' read -ra root_list <<<"$roots"
  for root in "${root_list[@]}"; do
    name=$(basename "$root")
    if [[ $name == *-win$bits ]]; then expected=$name; else others=$name; fi
  done
  folder=$kind
  [ "$kind" = toolchain ] && folder=mingw
  build=$work/$folder-$arch
  [ "$expect" = build ] || build=$work/$folder-$arch-$expect
  toolchain=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_PREFIX_PATH="${roots//,/;}")
  case $kind in
    toolchain)
      toolchain=(-DCMAKE_TOOLCHAIN_FILE="$roots/toolchain/mingw-w64.cmake")
      ;;
    mingw)
      compiler_variable=VX_MINGW_CC_$arch
      toolchain+=(-DCMAKE_C_COMPILER="${!compiler_variable}")
      ;;
    msvc)
      toolchain+=(-DCMAKE_C_COMPILER="$VX_CLANG" -DCMAKE_C_COMPILER_TARGET="$arch-pc-windows-msvc"
                  -DCMAKE_LINKER="$VX_LLD_LINK" -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
                  -DCMAKE_C_STANDARD_LIBRARIES= -DCLIENT_FREESTANDING=ON
                  -DCLIENT_SYSTEM_LIBRARIES="$(system_libraries "$arch")")
      ;;
    *) echo "unknown client kind '$kind'"; exit 2 ;;
  esac

  code=0
  "$VX_CMAKE" -S "$here/cmake_client" -B "$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$VX_NINJA" \
    -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" -DEXPECTED_PACKAGE="$expected" \
    >"$build.log" 2>&1 || code=$?
  what="$kind $arch with $(for root in "${root_list[@]}"; do basename "$root"; done | paste -sd' ')"
  case $expect in
    refused)
      refusal="($(sed 's/.*-//' <<<"$others"): the package for $other_bits-bit programs)"
      if [ $code -eq 0 ] || ! grep -qF "$refusal" "$build.log"; then
        fail "$what: the configure (exit $code) does not refuse the package naming '$refusal':"
        tail -n 20 "$build.log"
      else
        echo "$what: refused, $refusal"
      fi
      continue
      ;;
    found | build)
      if [ $code -ne 0 ]; then
        fail "$what: the configure failed (exit $code):"; tail -n 20 "$build.log"; continue
      fi
      echo "$what: $(grep -o 'VexilonDll [0-9.]* (win[0-9]*)' "$build.log")"
      [ "$expect" = found ] && continue
      ;;
    *) echo "unknown expectation '$expect'"; exit 2 ;;
  esac

  if ! "$VX_CMAKE" --build "$build" >>"$build.log" 2>&1; then
    fail "$what: the build failed:"; tail -n 20 "$build.log"; continue
  fi
  for file in vexclient.exe VexilonDll.dll vexilon-standin.exe; do
    [ -f "$build/$file" ] || fail "$what: no $file in $build"
  done
  check_imports_every_export "$build/vexclient.exe" "$exports_file" || status=1
  if [ "$kind" = msvc ]; then
    link=$("$VX_NINJA" -C "$build" -t commands vexclient-delayload | tail -n 1)
    if [[ $link != *"/DELAYLOAD:VexilonDll.dll"* || $link != *delayimp* ||
          $link != *"/lib/VexilonDll.lib"* ]]; then
      fail "$what: the delay-loaded host is not linked to delay-load VexilonDll.dll: $link"
    fi
  else
    [ -f "$build/delayload/VexilonDll.dll" ] || fail "$what: no VexilonDll.dll in $build/delayload"
    check_delay_loaded "$build/delayload/vexclient-delayload.exe" || status=1
  fi
done
exit $status
