#!/usr/bin/env bash
# Checks the unpacked package's host guide as its reader meets it: every fenced C block
# compiles for the package's architecture with -Wall -Wextra -Werror; it names no path of the
# repository; and every path it gives inside a package's folder (VexilonDll-1.0.0-win32\...,
# as the guide writes them, or -win64\..., with either slash: the two are laid out alike) is
# in this package.
#
#   check_guide.sh PACKAGE_ROOT WORK_DIR
#
# Tools come from the environment: VX_MINGW_CC.
set -euo pipefail
root=$1
work=$2
guide=$root/host-guide.md
package=$(basename "$root")
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$work"
mkdir -p "$work"

# The C blocks, each in a file of its own.
awk -v dir="$work" '
  /^```c$/ { n++; file = sprintf("%s/block-%02d.c", dir, n); inside = 1; next }
  /^```/ && inside { inside = 0; close(file); next }
  inside { print > file }
' "$guide"
blocks=("$work"/block-*.c)
[ -e "${blocks[0]}" ] || { fail "the guide has no C block"; blocks=(); }
for block in "${blocks[@]}"; do
  if ! "$VX_MINGW_CC" -Wall -Wextra -Werror -I "$root/include" -c "$block" -o "$block.o" \
      2>"$block.log"; then
    fail "C block $(basename "$block" .c) of the guide does not compile:"
    sed 's/^/    /' "$block" | head -n 12
    cat "$block.log"
  fi
done

# Paths of the repository, which the reader does not have. (Debug files name sources as
# ./src/..., as addr2line prints them.)
if leaks=$(grep -nE '(^|[^./A-Za-z_-])(scripts|build|samples|tests|tools|docs|cmake|src)/' "$guide"); then
  fail "the guide names paths of the repository:"; echo "$leaks"
fi

# The package's own paths, as the reader's command prompt has them, and as a Linux shell
# has them (VexilonDll-1.0.0-win32/toolchain/...).
named=${package%-win*}-win
paths=$(grep -oE "$named(32|64)((\\\\|/)[A-Za-z0-9_.-]+)+" "$guide" | sed 's/\.*$//' | sort -u || true)
[ -n "$paths" ] || fail "the guide names no path inside ${named}32 or ${named}64"
for path in $paths; do
  inside=${path#"$named"??}
  [ -e "$root${inside//\\//}" ] || fail "the guide names $path, which the package does not hold"
done

[ $status -eq 0 ] &&
  echo "guide: ${#blocks[@]} C blocks compile; $(wc -w <<<"$paths") paths inside the package are there"
exit $status
