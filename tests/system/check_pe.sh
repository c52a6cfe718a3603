#!/usr/bin/env bash
# check_pe.sh DLL [OBJDUMP] [STRIP]: reads the DLL's PE file. The export directory names the
# module VexilonDll.dll and holds exactly the expected functions; every imported DLL is a
# system DLL; stripped, the DLL takes at most 64 KiB; and its code holds no floating-point
# instruction but the two loads that put vxAtoF's result into ST0 (the logic works on
# doubles' bits with integers, so nothing depends on the FPU state the host leaves).
set -euo pipefail
dll=$1
objdump=${2:-i686-w64-mingw32-objdump}
strip=${3:-i686-w64-mingw32-strip}
size_limit=65536

expected="GetVexilonPath
GetVexilonTranslation
GetVexilonClipboardDataToSignFile
GetBaseVexilonFontNumberForMicroStation
vxGetColorDef
RunVexilon
vxAtoF
vxAtoI"

headers=$("$objdump" -p "$dll")
status=0

name=$(sed -n 's/^Name[[:space:]]\+[0-9a-fA-F]\+[[:space:]]\+//p' <<<"$headers" | head -n1)
if [ "$name" != "VexilonDll.dll" ]; then
  echo "export directory names '$name', not VexilonDll.dll"; status=1
fi

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]\+\][[:space:]]\+//p' | sort)
if [ "$exports" != "$(sort <<<"$expected")" ]; then
  echo "exports differ from the expected set:"; diff <(sort <<<"$expected") <(echo "$exports") || true
  status=1
fi

system_dlls='^(kernel32|user32|advapi32|shell32|version|msvcrt|gdi32|ole32|api-ms-win-[a-z0-9-]+)\.dll$'
while read -r imported; do
  if ! grep -qiE "$system_dlls" <<<"$imported"; then
    echo "imports a DLL that is not a system DLL: $imported"; status=1
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$headers")

stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
"$strip" --strip-all -o "$stripped" "$dll"
size=$(stat -c %s "$stripped")
if [ "$size" -gt $size_limit ]; then
  echo "stripped, the DLL takes $size bytes, more than $size_limit"; status=1
fi

# x87 instructions all begin with "f" (and "wait"); SSE and MMX ones name their registers
# or MXCSR. Allowed: vxAtoF's "fldl" of its result and "fldt" of a subnormal result's
# 80-bit image, one of each (in a stripped DLL, with no symbol to name vxAtoF, anywhere).
floating=$("$objdump" -d --no-show-raw-insn "$dll" | awk '
  /^[0-9a-f]+ <.*>:$/ { function_name = $2; next }
  /^ *[0-9a-f]+:\t/ {
    split($0, parts, "\t"); instruction = parts[2]; split(instruction, words, " ")
    if (words[1] ~ /^f/ || words[1] == "wait" || instruction ~ /%x?mm|mxcsr|emms/)
      print function_name " " instruction
  }' | tr -s ' ')
allowed='^<(_vxAtoF@4|\.text)>: fld[lt] [^ ]+ ?$'
if grep -qvE "$allowed" <<<"$floating" || [ "$(grep -c ': fldl ' <<<"$floating")" -ne 1 ] ||
   [ "$(grep -c ': fldt ' <<<"$floating")" -ne 1 ]; then
  echo "floating-point instructions other than vxAtoF's fldl and fldt:"; echo "$floating"
  status=1
fi

[ $status -eq 0 ] && echo "PE layout as expected: $(tr '\n' ' ' <<<"$exports");" \
  "$size bytes stripped; floating-point instructions: vxAtoF's fldl and fldt"
exit $status
