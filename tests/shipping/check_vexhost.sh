#!/usr/bin/env bash
# The shipped vexhost under Wine: its help names every export and the doctor, and every
# command has a help of its own; --dll loads a copy of the DLL from another directory; the
# doctor runs where no DLL can be loaded. With VX_OTHER_PACKAGE_ROOT, the unpacked package
# of the other architecture: each package's doctor, given the other's DLL (which its process
# cannot load), names the package of its own architecture.
#
#   check_vexhost.sh PACKAGE_ROOT EXPORTS_FILE WORK_DIR EMULATOR...
set -euo pipefail
root=$1
exports_file=$2
work=$3
emulator=("${@:4}")
status=0

# vexhost run from a directory of its own that holds no DLL, so that by name it finds none.
rm -rf "$work"
mkdir -p "$work/host-alone" "$work/elsewhere"
cp "$root/bin/vexhost.exe" "$work/host-alone/"
cp "$root/bin/VexilonDll.dll" "$work/elsewhere/"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
elsewhere=$(windows_path "$work/elsewhere")

# Runs a vexhost.exe; sets $out (standard output, CR removed) and $code.
run_vexhost() {
  local folder=$1
  shift
  code=0
  out=$(cd "$folder" && "${emulator[@]}" vexhost.exe "$@" 2>/dev/null) || code=$?
  out=${out//$'\r'/}
}
vexhost() { run_vexhost "$work/host-alone" "$@"; }
fail() { echo "FAIL: $*"; status=1; }

vexhost --help
[ $code -eq 0 ] || fail "vexhost --help exits $code"
help=$out
while read -r export _; do
  grep -q "$export" <<<"$help" || fail "vexhost --help does not name $export"
done <"$exports_file"

commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)\( .*\)\?$/\1/p' <<<"$help")
[ -n "$commands" ] || fail "vexhost --help lists no commands"
grep -qx doctor <<<"$commands" || fail "vexhost --help does not list the doctor"
for command in $commands; do
  vexhost "$command" --help
  [ "$command" = doctor ] && doctor_help=$out
  first=$(head -n1 <<<"$out")
  body=$(tail -n +3 <<<"$out")
  if [ $code -ne 0 ] || [[ $first != "usage: vexhost [--dll PATH] $command"* ]] ||
     [ -z "$body" ]; then
    fail "vexhost $command --help (exit $code): $out"
  fi
done

# --dll: expected exit code, expected output ("*" for any), arguments.
cases=(
  "3|*|atoi 42"
  "0|42|--dll $elsewhere\\VexilonDll.dll atoi 42"
  "0|350|--dll $elsewhere\\VexilonDll.dll atof 3.5e2"
  "3|*|--dll $elsewhere\\missing.dll atoi 42"
  "2|*|--dll"
  "2|*|doctor --bogus"
)
for row in "${cases[@]}"; do
  IFS='|' read -r want_code want_out arguments <<<"$row"
  # shellcheck disable=SC2086  # the arguments hold no blanks of their own
  vexhost $arguments
  if [ $code -ne "$want_code" ]; then
    fail "vexhost $arguments: exit $code, expected $want_code"
  elif [ "$want_out" != "*" ] && [ "$out" != "$want_out" ]; then
    fail "vexhost $arguments printed: $out"
  fi
done

# The doctor runs without a DLL too: it says so, makes the checks that need none, exits 3.
vexhost doctor
if [ $code -ne 3 ] || ! grep -q '^FAIL  *dll ' <<<"$out" || ! grep -q '^ok  *temp-directory ' <<<"$out"; then
  fail "vexhost doctor without a DLL (exit $code): $out"
fi
# Its help names every member of the objects --json prints.
vexhost doctor --json
members=$(grep -o '"[a-z]*": ' <<<"$out" | tr -d '": ' | sort -u)
listed=$(tr '\n' ' ' <<<"${doctor_help:-}" | sed -n 's/.* the members \([^.]*\)\..*/\1/p')
[ -n "$members" ] || fail "vexhost doctor --json printed no members"
for member in $members; do
  grep -qw "$member" <<<"$listed" ||
    fail "vexhost doctor --help does not list the --json member $member: '$listed'"
done

# The other architecture's DLL: not loadable (exit 3), and the fix names this package.
if [ -n "${VX_OTHER_PACKAGE_ROOT:-}" ]; then
  other=$VX_OTHER_PACKAGE_ROOT
  mkdir -p "$work/other-host"
  cp "$other/bin/vexhost.exe" "$work/other-host/"
  for side in "$root|$other|$work/host-alone" "$other|$root|$work/other-host"; do
    IFS='|' read -r own foreign folder <<<"$side"
    package=$(basename "$own")
    bits=32-bit
    [[ $package == *-win64 ]] && bits=64-bit
    run_vexhost "$folder" --dll "$(windows_path "$foreign/bin/VexilonDll.dll")" doctor
    fix="Use the $bits VexilonDll.dll of the ${package##*-} package: this file is not one."
    if [ $code -ne 3 ] || ! grep -q '^FAIL  *dll ' <<<"$out" || ! grep -qF "fix: $fix" <<<"$out"; then
      fail "$package's doctor with the DLL of $(basename "$foreign") (exit $code): $out"
    fi
  done
fi

rm -rf "$work"
[ $status -eq 0 ] && echo "vexhost: help of $(wc -w <<<"$commands") commands, --dll as expected"
exit $status
