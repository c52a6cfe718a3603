#!/usr/bin/env bash
# Runs every command block of the unpacked host guide that changes the registry as its
# reader runs it: through Wine's cmd.exe, as typed at a command prompt (CR LF lines, then
# exit), with the package unpacked where the guide has it (C:\VexilonDll-1.0.0-win32); and
# after each, the package's vexhost doctor, whose registration check must be ok, or, after a
# block whose last registry command is a reg delete, must find no registration; a command
# line registered ends in "%1", quoted as the guide recommends.
#
#   check_guide_commands.sh PACKAGE_ROOT WORK_DIR EMULATOR...
#
# The other architecture's unpacked package, when VX_OTHER_PACKAGE_ROOT names one, is put
# beside it, so that the paths of either package are there.
set -euo pipefail
root=$1
work=$2
emulator=("${@:3}")
package=$(basename "$root")
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$work"
mkdir -p "$work"
drive_c=$("${emulator[@]}" winepath -u 'C:\' 2>/dev/null | tr -d '\r')
drive_c=$(realpath "$drive_c")
links=()
for unpacked in "$root" ${VX_OTHER_PACKAGE_ROOT:+"$VX_OTHER_PACKAGE_ROOT"}; do
  link=$drive_c/$(basename "$unpacked")
  rm -f "$link"
  ln -s "$unpacked" "$link"
  links+=("$link")
done
# Both places a block may register the application, emptied in one run of cmd.
forget_registration() {
  printf 'reg delete "%s\\Software\\Classes\\Vexilon Sign" /f\r\n' HKLM HKCU |
    { cat; printf 'exit\r\n'; } | "${emulator[@]}" cmd >/dev/null 2>&1 || true
}
finish() {
  forget_registration
  rm -f "${links[@]}"
}
trap finish EXIT

# The cmd blocks, each in a file of its own with CR LF lines and a last exit.
awk -v dir="$work" '
  /^```cmd$/ { n++; file = sprintf("%s/block-%02d.cmd", dir, n); inside = 1; next }
  /^```/ && inside { print "exit\r" > file; inside = 0; close(file); next }
  inside { print $0 "\r" > file }
' "$root/host-guide.md"

# A registration for a block that removes one to remove: the package's stand-in, in the
# machine's classes.
register_standin() {
  printf 'reg add "HKLM\\Software\\Classes\\Vexilon Sign\\shell\\open\\command" /ve /d "C:\\%s\\bin\\vexilon-standin.exe \\"%%1\\"" /f\r\nexit\r\n' \
    "$package" | "${emulator[@]}" cmd >/dev/null 2>&1 || true
}
# The registered command line, as a program reads it from HKEY_CLASSES_ROOT.
registered_value() {
  "${emulator[@]}" reg query 'HKCR\Vexilon Sign\shell\open\command' /ve 2>/dev/null |
    tr -d '\r' | sed -n 's/^[[:space:]]*([^)]*)[[:space:]]\+REG_[A-Z_]*[[:space:]]\+//p'
}
registry_command='^[[:space:]]*reg(\.exe)?[[:space:]]+(add|delete|import)[[:space:]]'

ran=0
for block in "$work"/block-*.cmd; do
  [ -e "$block" ] || break
  grep -qiE "$registry_command" "$block" || continue
  ran=$((ran + 1))
  name=$(basename "$block" .cmd)
  commands=$(grep -ciE "$registry_command" "$block")
  removes=0
  grep -iE "$registry_command" "$block" | tail -n 1 | grep -qiE '[[:space:]]delete[[:space:]]' &&
    removes=1
  forget_registration
  [ $removes -eq 1 ] && register_standin
  "${emulator[@]}" cmd <"$block" >"$work/$name.out" 2>&1 || true
  doctor=$("${emulator[@]}" "C:\\$package\\bin\\vexhost.exe" doctor --json 2>/dev/null | tr -d '\r' || true)
  registration=$(grep '"check": "registration"' <<<"$doctor" || true)
  found=$(sed 's/.*"found": "\([^"]*\).*/\1/' <<<"$registration" | cut -c1-120)
  ok=0
  grep -q '"status": "ok"' <<<"$registration" && ok=1
  if [ -z "$registration" ] || [ $ok -eq $removes ]; then
    if [ $removes -eq 1 ]; then
      fail "after the guide's $name, which removes the registration, the doctor still finds one:"
    else
      fail "after the guide's $name, the doctor's registration check is not ok:"
    fi
    sed 's/\r$//; s/^/    /' "$block"
    echo "  cmd printed:"; sed 's/\r$//; s/^/    /' "$work/$name.out"
    echo "  doctor: ${registration:-$doctor}"
  elif [ $removes -eq 0 ] && ! registered_value | grep -qE ' "%1"$'; then
    fail "after the guide's $name, the registered command line does not end in \"%1\":" \
      "$(registered_value)"
  elif [ $removes -eq 1 ]; then
    echo "$name: $commands registry commands; the registration is gone: $found"
  else
    echo "$name: $commands registry commands; registration ok: $found"
  fi
done
[ $ran -gt 0 ] || fail "the guide has no command block that changes the registry"
exit $status
