# Sourced by the scripts that build clients: what a built program imports from VexilonDll.dll.
#
# Tools come from the environment: VX_OBJDUMP.

# Prints the names a program imports by name from VexilonDll.dll through its import
# directory (not its delay-load directory), one a line, sorted.
vexilon_imports() {
  "$VX_OBJDUMP" -p "$1" |
    sed -n '/DLL Name: VexilonDll.dll/,/^[[:space:]]*$/p' |
    sed -n 's/^[[:space:]]*[0-9a-fA-F]\+[[:space:]]\+[0-9]\+[[:space:]]\+\([^[:space:]]\+\)[[:space:]]*$/\1/p' |
    sort
}

# Fails (returns 1) unless the program imports by name exactly the exports listed in the first
# column of EXPORTS_FILE: so the import library is right and the client calls every export.
check_imports_every_export() {
  local exe=$1 exports_file=$2 imported expected
  imported=$(vexilon_imports "$exe")
  expected=$(awk '{print $1}' "$exports_file" | sort)
  if [ "$imported" != "$expected" ]; then
    echo "$exe does not import by name exactly the exports of VexilonDll.dll:"
    diff <(echo "$expected") <(echo "$imported") || true
    return 1
  fi
}

# Fails (returns 1) when the program imports anything from VexilonDll.dll when it loads: a
# delay-loaded host starts without the DLL.
check_delay_loaded() {
  local exe=$1
  if [ -n "$(vexilon_imports "$exe")" ] || "$VX_OBJDUMP" -p "$exe" | grep -q 'DLL Name: VexilonDll.dll'; then
    echo "$exe imports from VexilonDll.dll when it loads: it cannot start without it"
    return 1
  fi
}
