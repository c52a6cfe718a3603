#!/usr/bin/env bash
# Builds a client from the unpacked package by hand, the way a host developer would with
# MinGW-w64, and checks what the program imports:
#
#   pkgconfig  client.c with the flags pkg-config gives for the package's VexilonDll.pc
#              (whose version and architecture it checks), bound to the DLL when it loads:
#              it imports by name exactly the DLL's exports
#   delayload  delayload_client.c with lib/libVexilonDll.delay.a: nothing of the DLL in its
#              import directory, so that it starts without it
#   other-architecture
#              client.c for the other architecture (VX_OTHER_MINGW_CC) with the package's
#              import library, by its path and by its folder (-L, -l): the link fails with
#              the messages the host guide lists for that slip (no OUTPUT_EXE is made)
#
#   build_client.sh pkgconfig|delayload PACKAGE_ROOT OUTPUT_EXE EXPORTS_FILE
#
# Tools come from the environment: VX_MINGW_CC, VX_OTHER_MINGW_CC, VX_PKG_CONFIG (the
# MinGW-w64 wrapper of the package's architecture), VX_ARCH, VX_PACKAGE_ARCH, VX_VERSION,
# VX_OBJDUMP.
set -euo pipefail
kind=$1
root=$2
exe=$3
exports_file=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/client_imports.sh"
mkdir -p "$(dirname "$exe")"
rm -f "$exe"

warnings=(-std=c99 -Wall -Wextra -Werror -pedantic)
case $kind in
  pkgconfig)
    pkg_config() { PKG_CONFIG_PATH=$root/lib/pkgconfig "$VX_PKG_CONFIG" "$@" VexilonDll; }
    found="$(pkg_config --modversion) $(pkg_config --variable=architecture)"
    if [ "$found" != "$VX_VERSION $VX_PACKAGE_ARCH" ]; then
      echo "pkg-config finds VexilonDll $found, not $VX_VERSION $VX_PACKAGE_ARCH"; exit 1
    fi
    read -ra flags <<<"$(pkg_config --cflags --libs)"
    "$VX_MINGW_CC" "${warnings[@]}" -O2 "$here/client.c" "${flags[@]}" -luser32 -ladvapi32 \
      -o "$exe"
    check_imports_every_export "$exe" "$exports_file"
    echo "built $exe with pkg-config's ${flags[*]}; it imports by name every export"
    ;;
  delayload)
    "$VX_MINGW_CC" "${warnings[@]}" -O2 -I "$root/include" "$here/delayload_client.c" \
      "$root/lib/libVexilonDll.delay.a" -o "$exe"
    check_delay_loaded "$exe"
    echo "built $exe; VexilonDll.dll is not in its import directory"
    ;;
  other-architecture)
    # What MinGW's linker says of each export the client calls, vxAtoF among them: a 32-bit
    # link takes the x64 import library without a word and lacks the decorated names; a
    # 64-bit link lacks the plain names, and skips the 32-bit library in a folder.
    if [ "$VX_ARCH" = x86_64 ]; then
      by_path="undefined reference to \`vxAtoF@4'" by_folder=$by_path
    else
      by_path="undefined reference to \`vxAtoF'"
      by_folder="skipping incompatible $root/lib/libVexilonDll.dll.a when searching for -lVexilonDll"
    fi
    status=0
    for way in path folder; do
      library=("$root/lib/libVexilonDll.dll.a")
      expected=$by_path
      [ $way = folder ] && library=(-L "$root/lib" -lVexilonDll) expected=$by_folder
      code=0
      out=$("$VX_OTHER_MINGW_CC" "${warnings[@]}" -I "$root/include" "$here/client.c" \
            "${library[@]}" -luser32 -ladvapi32 -o "$exe" 2>&1) || code=$?
      if [ $code -eq 0 ] || ! grep -qF "$expected" <<<"$out"; then
        echo "the other architecture's link with the import library by its $way (exit $code)" \
             "does not say: $expected"
        echo "$out" | head -n 5
        status=1
      else
        echo "by its $way: $expected"
      fi
    done
    rm -f "$exe"
    exit $status
    ;;
  *)
    echo "unknown client kind '$kind'"; exit 2
    ;;
esac
