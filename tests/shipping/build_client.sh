#!/usr/bin/env bash
# Builds the client from the unpacked package, the way a host developer would, and checks
# that the program imports from VexilonDll.dll by name exactly the DLL's exports: so the
# import library is right and the client calls every export.
#
#   build_client.sh mingw|msvc PACKAGE_ROOT OUTPUT_EXE EXPORTS_FILE
#
# Tools come from the environment: VX_ARCH (i686 or x86_64, the package's architecture);
# VX_MINGW_CC, VX_OBJDUMP (mingw); VX_CLANG, VX_LLD_LINK, VX_LLVM_DLLTOOL (msvc).
set -euo pipefail
kind=$1
root=$2
exe=$3
exports_file=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$exe")
mkdir -p "$work"
rm -f "$exe"

# The MSVC ABI's names of the architecture. /SAFESEH, the table of a 32-bit program's
# exception handlers, exists for 32-bit x86 only; x64 programs have unwind tables instead.
case $VX_ARCH in
  i686) target=i686-pc-windows-msvc machine=i386 link_machine=(/machine:x86 /safeseh) ;;
  x86_64) target=x86_64-pc-windows-msvc machine=i386:x86-64 link_machine=(/machine:x64) ;;
  *) echo "unknown architecture '$VX_ARCH'"; exit 2 ;;
esac

warnings=(-std=c99 -Wall -Wextra -Werror -pedantic)
case $kind in
  mingw)
    "$VX_MINGW_CC" "${warnings[@]}" -O2 -I "$root/include" "$here/client.c" \
      "$root/lib/libVexilonDll.dll.a" -luser32 -ladvapi32 -static-libgcc -o "$exe"
    ;;
  msvc)
    # Freestanding: no C runtime and no MSVC libraries here, so the system functions come
    # through import libraries made from small .def files (their 32-bit stdcall names; x64
    # names are plain), and the program has its own entry point.
    for library in kernel32 user32 advapi32; do
      def=$here/system-imports/$library.def
      if [ "$VX_ARCH" = x86_64 ]; then
        sed 's/@[0-9]\+$//' "$def" >"$work/$library.def"
        def=$work/$library.def
      fi
      "$VX_LLVM_DLLTOOL" -m "$machine" -d "$def" -k -l "$work/$library.lib"
    done
    "$VX_CLANG" --target="$target" -ffreestanding -DVX_CLIENT_FREESTANDING \
      "${warnings[@]}" -O2 -I "$root/include" -c "$here/client.c" -o "$work/client.obj"
    "$VX_LLD_LINK" /nologo /entry:ClientEntry /subsystem:console /nodefaultlib \
      "${link_machine[@]}" /out:"$exe" "$work/client.obj" "$root/lib/VexilonDll.lib" \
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
expected=$(awk '{print $1}' "$exports_file" | sort)
if [ "$imported" != "$expected" ]; then
  echo "$exe does not import by name exactly the exports of VexilonDll.dll:"
  diff <(echo "$expected") <(echo "$imported") || true
  exit 1
fi
echo "built $exe; it imports by name: $(tr '\n' ' ' <<<"$imported")"
