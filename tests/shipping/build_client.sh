#!/usr/bin/env bash
# Builds a client from the unpacked package by hand, the way a host developer would with
# MinGW-w64, and checks what the program imports:
#
#   pkgconfig  client.c with the flags pkg-config gives for the package's VexilonDll.pc
#              (whose version and architecture it checks), bound to the DLL when it loads:
#              it imports by name exactly the DLL's exports
#   delayload  delayload_client.c with lib/libVexilonDll.delay.a: nothing of the DLL in its
#              import directory, so that it starts without it
#
#   build_client.sh pkgconfig|delayload PACKAGE_ROOT OUTPUT_EXE EXPORTS_FILE
#
# Tools come from the environment: VX_MINGW_CC, VX_PKG_CONFIG (the MinGW-w64 wrapper of the
# package's architecture), VX_PACKAGE_ARCH, VX_VERSION, VX_OBJDUMP.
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
    if [ -n "$(vexilon_imports "$exe")" ] || "$VX_OBJDUMP" -p "$exe" | grep -q 'DLL Name: VexilonDll.dll'; then
      echo "$exe imports from VexilonDll.dll when it loads: it cannot start without it"; exit 1
    fi
    echo "built $exe; VexilonDll.dll is not in its import directory"
    ;;
  *)
    echo "unknown client kind '$kind'"; exit 2
    ;;
esac
