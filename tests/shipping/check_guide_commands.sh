#!/usr/bin/env bash
# Runs every command block of the unpacked host guide that changes the registry (reg add,
# delete or import) as its reader runs it: through Wine's cmd.exe, as typed at a
# command prompt (CR LF lines, then exit), with the package unpacked where the guide has it
# (C:\VexilonDll-1.0.0-win32); then checks what the block was for with the package's
# vexhost doctor:
#   - a block that registers the Vexilon application: the registration check is ok, and the
#     registered command line ends in "%1", quoted as the guide recommends;
#   - a block whose last registry command removes the registration (run on a registration of
#     the stand-in): the doctor finds none;
#   - any other block (run with the stand-in registered): no check that was ok or warn before
#     it FAILs after it.
# In every block each reg command must succeed. The keys a block adds to or deletes from
# outside the registration are saved before it and put back after it, so that it leaves the
# prefix as it found it (what a reg import changes is not known here: it stays). Last, the
# blocks of "Trying it with the stand-ins" are typed one after the other at one prompt, as
# a reader tries the package: every check of the doctor is ok but the start (which a plain
# run does not make), the sample is translated,
# and vexhost run starts the stand-in application.
#
#   check_guide_commands.sh PACKAGE_ROOT WORK_DIR EMULATOR...
#
# The other architecture's unpacked package, when VX_OTHER_PACKAGE_ROOT names one, is put
# beside it, so that the paths of either package are there.
set -euo pipefail
root=$1
work=$(realpath -m "$2")
emulator=("${@:3}")
package=$(basename "$root")
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$work"
mkdir -p "$work"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
drive_c=$("${emulator[@]}" winepath -u 'C:\' 2>/dev/null | tr -d '\r')
drive_c=$(realpath "$drive_c")
links=()
for unpacked in "$root" ${VX_OTHER_PACKAGE_ROOT:+"$VX_OTHER_PACKAGE_ROOT"}; do
  link=$drive_c/$(basename "$unpacked")
  rm -f "$link"
  ln -s "$unpacked" "$link"
  links+=("$link")
done

# Runs the lines given as one cmd session. Wine's cmd reads its commands from a file, not a
# pipe: from a pipe the first command's program takes the rest of the input with it.
run_cmd() {
  local script=$work/session.cmd
  printf '%s\r\n' "$@" exit >"$script"
  "${emulator[@]}" cmd <"$script" >/dev/null 2>&1 || true
}
# Both places a block may register the application.
forget_registration() {
  run_cmd 'reg delete "HKLM\Software\Classes\Vexilon Sign" /f' \
          'reg delete "HKCU\Software\Classes\Vexilon Sign" /f'
}
# The package's stand-in, registered in the machine's classes.
register_standin() {
  run_cmd "reg add \"HKLM\\Software\\Classes\\Vexilon Sign\\shell\\open\\command\" /ve /d \"C:\\$package\\bin\\vexilon-standin.exe \\\"%1\\\"\" /f"
}
finish() {
  forget_registration
  rm -f "${links[@]}"
}
trap finish EXIT

# The registered command line, as a program reads it from HKEY_CLASSES_ROOT.
registered_value() {
  "${emulator[@]}" reg query 'HKCR\Vexilon Sign\shell\open\command' /ve 2>/dev/null |
    tr -d '\r' | sed -n 's/^[[:space:]]*([^)]*)[[:space:]]\+REG_[A-Z_]*[[:space:]]\+//p'
}
# "check status" lines of the doctor's report.
doctor_statuses() {
  "${emulator[@]}" "C:\\$package\\bin\\vexhost.exe" doctor --json 2>/dev/null | tr -d '\r' |
    sed -n 's/.*"check": "\([^"]*\)", "status": "\([^"]*\)".*/\1 \2/p' || true
}

# The cmd blocks, each in a file of its own with CR LF lines and a last exit.
awk -v dir="$work" '
  /^```cmd$/ { n++; file = sprintf("%s/block-%02d.cmd", dir, n); inside = 1; next }
  /^```/ && inside { print "exit\r" > file; inside = 0; close(file); next }
  inside { print $0 "\r" > file }
' "$root/host-guide.md"

registry_command='^[[:space:]]*reg(\.exe)?[[:space:]]+(add|delete|import)[[:space:]]'
ran=0
for block in "$work"/block-*.cmd; do
  [ -e "$block" ] || break
  grep -qiE "$registry_command" "$block" || continue
  ran=$((ran + 1))
  name=$(basename "$block" .cmd)
  lines=$(grep -iE "$registry_command" "$block" | tr -d '\r')
  commands=$(wc -l <<<"$lines")
  kind=other
  if grep -qi 'Vexilon Sign' <<<"$lines"; then
    kind=registers
    tail -n 1 <<<"$lines" | grep -qiE '^[[:space:]]*reg(\.exe)?[[:space:]]+delete[[:space:]]' &&
      kind=removes
  fi

  # The keys of another kind of block, saved to be put back: "KEY" or KEY after the verb.
  saved=()
  if [ $kind = other ]; then
    while read -r line; do
      key=$(sed -nE 's/^[[:space:]]*reg(\.exe)?[[:space:]]+(add|delete)[[:space:]]+("([^"]+)"|([^[:space:]]+)).*/\4\5/Ip' <<<"$line")
      [ -n "$key" ] || continue
      file=$work/$name-saved-${#saved[@]}.reg
      if "${emulator[@]}" reg query "$key" </dev/null >/dev/null 2>&1 &&
         ! "${emulator[@]}" reg export "$key" "$(windows_path "$file")" /y </dev/null >/dev/null 2>&1; then
        fail "the guide's $name changes $key, which cannot be saved to be put back: not run"
        continue 2
      fi
      saved+=("$key|$file")
    done <<<"$lines"
  fi

  forget_registration
  [ $kind = registers ] || register_standin
  before=""
  [ $kind = other ] && before=$(doctor_statuses)
  "${emulator[@]}" cmd <"$block" >"$work/$name.out" 2>&1 || true
  problems=()
  if errors=$(tr -d '\r' <"$work/$name.out" | grep -o 'reg: .*' |
              grep -v 'reg: The operation completed successfully'); then
    problems+=("a reg command failed: $(paste -sd';' <<<"$errors")")
  fi

  case $kind in
    registers | removes)
      registration=$("${emulator[@]}" "C:\\$package\\bin\\vexhost.exe" doctor --json 2>/dev/null |
                     tr -d '\r' | grep '"check": "registration"' || true)
      found=$(sed 's/.*"found": "\([^"]*\).*/\1/' <<<"$registration" | cut -c1-120)
      if [ -z "$registration" ]; then
        problems+=("the doctor gives no registration check")
      elif [ $kind = removes ]; then
        grep -q '"status": "ok"' <<<"$registration" &&
          problems+=("it removes the registration, and the doctor still finds one: $found")
      elif ! grep -q '"status": "ok"' <<<"$registration"; then
        problems+=("the doctor's registration check is not ok: $registration")
      elif ! registered_value | grep -qE ' "%1"$'; then
        problems+=("the registered command line does not end in \"%1\": $(registered_value)")
      fi
      ;;
    other)
      after=$(doctor_statuses)
      while read -r check state; do
        [ -n "$check" ] && [ "$state" != FAIL ] || continue
        grep -qx "$check FAIL" <<<"$after" &&
          problems+=("the doctor's $check check was $state before it, and FAILs after it")
      done <<<"$before"
      found="no check of the doctor FAILs that did not before"
      for entry in "${saved[@]}"; do
        key=${entry%%|*} file=${entry#*|}
        "${emulator[@]}" reg delete "$key" /f </dev/null >/dev/null 2>&1 || true
        if [ -f "$file" ]; then
          "${emulator[@]}" reg import "$(windows_path "$file")" </dev/null >/dev/null 2>&1 ||
            fail "the guide's $name: $key could not be put back from $file"
        fi
      done
      ;;
  esac

  if [ ${#problems[@]} -gt 0 ]; then
    fail "the guide's $name:"
    sed 's/\r$//; s/^/    /' "$block"
    printf '  %s\n' "${problems[@]}"
    echo "  cmd printed:"; sed 's/\r$//; s/^/    /' "$work/$name.out"; echo
  else
    echo "$name ($kind): $commands registry commands; $found"
  fi
done
[ $ran -gt 0 ] || fail "the guide has no command block that changes the registry"

# The walk-through with the stand-ins, its blocks typed one after the other at one prompt:
# the doctor says every check is ok, the copy of the sample is translated beside it, and
# "vexhost run" starts the stand-in application (which records its start, and is closed
# again here).
walk=$work/walk-through.cmd
awk '
  /^#+ / { section = $0 }
  /^```cmd$/ && section == "### Trying it with the stand-ins" { inside = 1; next }
  /^```/ && inside { inside = 0; next }
  inside { print $0 "\r" }
' "$root/host-guide.md" >"$walk"
if [ ! -s "$walk" ]; then
  fail "the guide's section \"Trying it with the stand-ins\" has no cmd block"
else
  printf 'exit\r\n' >>"$walk"
  record=$work/standin-record
  mkdir -p "$record"
  signs=$drive_c/Signs
  rm -rf "$signs"
  forget_registration
  VEXILON_STANDIN_RECORD=$(windows_path "$record") "${emulator[@]}" cmd <"$walk" \
    >"$work/walk-through.out" 2>&1 || true
  out=$(tr -d '\r' <"$work/walk-through.out")
  problems=()
  grep -qE '^doctor: [0-9]+ checks, [0-9]+ ok, 0 FAIL, 0 warn, 1 not checked$' <<<"$out" ||
    problems+=("the doctor does not say every check but the start is ok")
  if ! grep -qxF 'HasError: 0' <<<"$out" || [ ! -f "$signs/front.isf" ]; then
    problems+=("the sample was not translated into C:\\Signs\\front.isf")
  fi
  # RunVexilon has started the program when it returns; its window comes a moment later.
  started=0
  for _ in $(seq 100); do
    tr -d '\r' 2>/dev/null <"$record/start.txt" | grep -qx 'argc=0' && { started=1; break; }
    sleep 0.1
  done
  [ $started -eq 1 ] || problems+=("vexhost run did not start the stand-in application")
  "${emulator[@]}" taskkill /im vexilon-standin.exe >/dev/null 2>&1 ||
    "${emulator[@]}" taskkill /f /im vexilon-standin.exe >/dev/null 2>&1 || true
  rm -rf "$signs"
  if [ ${#problems[@]} -gt 0 ]; then
    fail "the guide's walk-through with the stand-ins:"
    sed 's/\r$//; s/^/    /' "$walk"
    printf '  %s\n' "${problems[@]}"
    echo "  cmd printed:"; sed 's/^/    /' <<<"$out"
  else
    echo "walk-through: $(($(wc -l <"$walk") - 1)) commands; the doctor all ok, the sample" \
      "translated, the stand-in started by vexhost run"
  fi
fi
exit $status
