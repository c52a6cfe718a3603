#!/usr/bin/env bash
# Reads the DLL's PE headers: the export directory names the module VexilonDll.dll and holds
# exactly the expected functions, and every imported DLL is a system DLL.
set -euo pipefail
dll=$1
objdump=${2:-i686-w64-mingw32-objdump}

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

[ $status -eq 0 ] && echo "PE layout as expected: $(tr '\n' ' ' <<<"$exports")"
exit $status
