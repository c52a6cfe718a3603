#!/usr/bin/env bash
# check_pe.sh ARCH DLL [OBJDUMP] [STRIP]: reads the DLL's PE file, built for ARCH (i686 or
# x86_64). The export directory names the module VexilonDll.dll and holds exactly the
# expected functions; every imported DLL is a system DLL; its sections are laid out to be
# mapped from the file; it has no writable data; stripped, the DLL takes at most
# its architecture's size limit; and its code holds no floating-point instruction but what
# puts vxAtoF's result where the calling convention returns it (the logic works on doubles'
# bits with integers, so nothing depends on the FPU state the host leaves): on 32-bit x86
# one "fldl" of the double and one "fldt" of a subnormal's 80-bit image into ST0, on x64 one
# move of the bits into XMM0. On x64 every export also has unwind data in the exception
# directory, by which Windows unwinds through its frame.
#
# check_pe.sh --size-limit ARCH prints the size limit, for the benchmarks.
set -euo pipefail

# Each section takes whole pages of the file (file alignment 0x1000): the limits leave a
# few pages for growth, and catch any runtime or library linked in by mistake.
declare -A size_limits=([i686]=98304 [x86_64]=98304)  # 96 KiB
if [ "${1:-}" = --size-limit ]; then
  echo "${size_limits[$2]}"
  exit 0
fi
arch=$1
dll=$2
objdump=${3:-$arch-w64-mingw32-objdump}
strip=${4:-$arch-w64-mingw32-strip}
if [ -z "${size_limits[$arch]+known}" ]; then
  echo "check_pe.sh: ARCH is one of ${!size_limits[*]}, not '$arch'"; exit 2
fi
size_limit=${size_limits[$arch]}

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

system_dlls='^(kernel32|user32|advapi32|shell32|msvcrt|gdi32|ole32|api-ms-win-[a-z0-9-]+)\.dll$'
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

# A loader maps the sections straight from the file: they start on its pages, and the
# small read-only ones share .rdata (cmake/dll-sections.ld), as in the stripped DLL that
# ships; a section of its own for any of them is one more for every load to map.
alignment=$(awk '/^FileAlignment/ {print $2}' <<<"$headers")
if [ "$((0x$alignment))" -ne 4096 ]; then
  echo "file alignment 0x$alignment, not 0x1000: the sections cannot be mapped from the file"
  status=1
fi
separate=$("$objdump" -h "$stripped" |
  awk '$2 == ".buildid" || $2 == ".xdata" || $2 == ".eh_frame" { print $2 }')
if [ -n "$separate" ]; then
  echo "sections of their own, not in .rdata: $(tr '\n' ' ' <<<"$separate")"; status=1
fi

# The DLL keeps nothing between calls: it has no writable data at all (a .data or .bss
# section would also hold what the compiler made an image of, such as a structure's
# initial value copied in at every call).
writable=$("$objdump" -h "$dll" | awk '$2 == ".data" || $2 == ".bss" || $2 == ".tls" { print $2 }')
if [ -n "$writable" ]; then
  echo "the DLL has writable data sections: $(tr '\n' ' ' <<<"$writable")"; status=1
fi

# x87 instructions all begin with "f" (and "wait"); SSE and MMX ones name their registers
# or MXCSR. What is allowed stands in vxAtoF (in a stripped DLL, with no symbol to name
# vxAtoF, anywhere).
floating=$("$objdump" -d --no-show-raw-insn "$dll" | awk '
  /^[0-9a-f]+ <.*>:$/ { function_name = $2; next }
  /^ *[0-9a-f]+:\t/ {
    split($0, parts, "\t"); instruction = parts[2]; split(instruction, words, " ")
    if (words[1] ~ /^f/ || words[1] == "wait" || instruction ~ /%x?mm|mxcsr|emms/)
      print function_name " " instruction
  }' | tr -s ' ')
case $arch in
  i686)
    described="vxAtoF's fldl and fldt"
    allowed='^<(_vxAtoF@4|\.text)>: fld[lt] [^ ]+ ?$'
    counts=(': fldl ' 1 ': fldt ' 1) ;;
  x86_64)
    described="vxAtoF's move into XMM0"
    allowed='^<(vxAtoF|\.text)>: movq %r[a-z0-9]+,%xmm0 ?$'
    counts=(': movq ' 1) ;;
esac
wrong=0
grep -qvE "$allowed" <<<"$floating" && wrong=1
for ((i = 0; i < ${#counts[@]}; i += 2)); do
  [ "$(grep -c -- "${counts[i]}" <<<"$floating")" -eq "${counts[i + 1]}" ] || wrong=1
done
if [ $wrong -ne 0 ]; then
  echo "floating-point instructions other than $described:"; echo "$floating"
  status=1
fi

if [ "$arch" = x86_64 ]; then
  # The export address table's RVAs, and the functions the exception directory describes.
  image_base=$(awk '/^ImageBase/ {print $2}' <<<"$headers")
  begins=$(sed -n '/The Function Table/,/^$/p' <<<"$headers" |
    awk '/^ [0-9a-f]+:/ {print $2}' | sort -u)
  while read -r rva; do
    begin=$(printf '%016x' $((0x$image_base + 0x$rva)))
    grep -qx "$begin" <<<"$begins" ||
      { echo "the export at RVA $rva has no unwind data in the exception directory"; status=1; }
  done < <(sed -n '/^Export Address Table/,/^$/s/.*\] \([0-9a-f]\+\) Export RVA$/\1/p' <<<"$headers")
fi

[ $status -eq 0 ] && echo "PE layout as expected: $(tr '\n' ' ' <<<"$exports");" \
  "$size bytes stripped (at most $size_limit); floating-point instructions: $described"
exit $status
