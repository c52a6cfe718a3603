#!/usr/bin/env bash
# Builds the client from the unpacked package, the way a host developer would, and checks
# that the program imports from VexilonDll.dll by name exactly the exports of the .def: so
# the import library is right and the client calls every export.
#
#   build_client.sh mingw|msvc PACKAGE_ROOT OUTPUT_EXE EXPORTS_FILE
#
# Tools come from the environment: VX_MINGW_CC, VX_OBJDUMP (mingw); VX_CLANG, VX_LLD_LINK,
# VX_LLVM_DLLTOOL (msvc).
set -euo pipefail
kind=$1
root=$2
exe=$3
exports_file=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$exe")
mkdir -p "$work"
rm -f "$exe"

warnings=(-std=c99 -Wall -Wextra -Werror -pedantic)
case $kind in
  mingw)
    "$VX_MINGW_CC" "${warnings[@]}" -O2 -I "$root/include" "$here/client.c" \
      "$root/lib/libVexilonDll.dll.a" -luser32 -ladvapi32 -static-libgcc -o "$exe"
    ;;
  msvc)
    # Freestanding: no C runtime and no MSVC libraries here, so the system functions come
    # through import libraries made from small .def files, and the program has its own
    # entry point.
    for library in kernel32 user32 advapi32; do
      "$VX_LLVM_DLLTOOL" -m i386 -d "$here/system-imports/$library.def" -k \
        -l "$work/$library.lib"
    done
    "$VX_CLANG" --target=i686-pc-windows-msvc -ffreestanding -DVX_CLIENT_FREESTANDING \
      "${warnings[@]}" -O2 -I "$root/include" -c "$here/client.c" -o "$work/client.obj"
    "$VX_LLD_LINK" /nologo /entry:ClientEntry /subsystem:console /nodefaultlib /safeseh \
      /out:"$exe" "$work/client.obj" "$root/lib/VexilonDll.lib" \
      "$work/kernel32.lib" "$work/user32.lib" "$work/advapi32.lib"
    ;;
  *)
    echo "unknown client kind '$kind'"; exit 2
    ;;
esac

# The names the program imports from VexilonDll.dll, from its import directory.
imported=$("$VX_OBJDUMP" -p "$exe" |
  sed -n '/DLL Name: VexilonDll.dll/,/^[[:space:]]*$/p' |
  sed -n 's/^[[:space:]]*[0-9a-fA-F]\+[[:space:]]\+[0-9]\+[[:space:]]\+\([^[:space:]]\+\)[[:space:]]*$/\1/p' |
  sort)
expected=$(sed 's/@[0-9]*$//' "$exports_file" | sort)
if [ "$imported" != "$expected" ]; then
  echo "$exe does not import by name exactly the exports of VexilonDll.dll:"
  diff <(echo "$expected") <(echo "$imported") || true
  exit 1
fi
echo "built $exe; it imports by name: $(tr '\n' ' ' <<<"$imported")"
