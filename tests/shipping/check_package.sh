#!/usr/bin/env bash
# Checks what the unpacked package holds: exactly the shipped files, programs stripped of
# their symbol tables, and import libraries (the delay-load one too) that offer exactly the
# DLL's exports, each under its symbol ("__imp__vxAtoI@4" for 32-bit x86, "__imp_vxAtoI" for
# x64).
#
#   check_package.sh PACKAGE_ROOT EXPORTS_FILE
#
# Tools come from the environment: VX_OBJDUMP, VX_NM (MinGW), VX_LLVM_NM.
set -euo pipefail
root=$1
exports_file=$2
status=0

expected_files="README.txt
host-guide.md
CHANGELOG.md
LICENSE
THIRD-PARTY-NOTICES
bin/VexilonDll.dll
bin/vexhost.exe
bin/vexilon-standin.exe
examples/CMakeLists.txt
examples/example_host.c
examples/front.vxn
include/TranslationRequest.h
include/VexilonDll.h
lib/VexilonDll.lib
lib/cmake/VexilonDll/VexilonDllConfig.cmake
lib/cmake/VexilonDll/VexilonDllConfigVersion.cmake
lib/libVexilonDll.delay.a
lib/libVexilonDll.dll.a
lib/pkgconfig/VexilonDll.pc
toolchain/mingw-w64.cmake"
files=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$files" != "$(LC_ALL=C sort <<<"$expected_files")" ]; then
  echo "the package holds other files than expected:"
  diff <(LC_ALL=C sort <<<"$expected_files") <(echo "$files") || true
  status=1
fi

for program in bin/VexilonDll.dll bin/vexhost.exe bin/vexilon-standin.exe; do
  if ! "$VX_OBJDUMP" -t "$root/$program" | grep -qx 'no symbols'; then
    echo "$program still has a symbol table"; status=1
  fi
done

# An import library's exports: the symbols "__imp_<symbol>", one per import.
expected=$(awk '{print $2}' "$exports_file" | LC_ALL=C sort)
check_import_library() {
  local library=$1 nm=$2
  local offered
  offered=$("$nm" "$root/$library" 2>/dev/null |
    sed -n 's/^.* __imp_\([A-Za-z_][A-Za-z0-9_@]*\)$/\1/p' | LC_ALL=C sort -u)
  if [ "$offered" != "$expected" ]; then
    echo "$library does not offer exactly the DLL's exports:"
    diff <(echo "$expected") <(echo "$offered") || true
    status=1
  fi
}
check_import_library lib/libVexilonDll.dll.a "$VX_NM"
check_import_library lib/libVexilonDll.delay.a "$VX_NM"
check_import_library lib/VexilonDll.lib "$VX_LLVM_NM"

[ $status -eq 0 ] && echo "package as expected: $(tr '\n' ' ' <<<"$files")"
exit $status
