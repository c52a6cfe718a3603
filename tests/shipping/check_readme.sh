#!/usr/bin/env bash
# The unpacked package's README.txt as its reader meets it: CR LF line ends; its title and
# "Version:" name the package's version and architecture; "Commit:" the commit the build
# tree was configured from (release.env), one that the sources' git knows, marked when the
# sources had changes; its list of what the package holds names every file of the package,
# and only what is there; its first commands are the host guide's first block of "Trying it
# with the stand-ins" for this package (the block the shipping.*.guide_commands tests run
# through Wine's cmd.exe); and the toolchain file its Linux command names is there.
#
#   check_readme.sh PACKAGE_ROOT BUILD_DIR SOURCE_DIR
#
# VX_VERSION and VX_PACKAGE_ARCH come from the environment.
set -euo pipefail
root=$1
build=$2
source_dir=$3
package=$(basename "$root")
status=0
fail() { echo "FAIL: $*"; status=1; }

readme=$root/README.txt
[ -f "$readme" ] || { echo "FAIL: the package has no README.txt"; exit 1; }
lines=$(wc -l <"$readme")
[ "$(grep -c $'\r$' "$readme")" -eq "$lines" ] || fail "README.txt has lines without CR LF"
text=$(tr -d '\r' <"$readme")

bits=32
[ "$VX_PACKAGE_ARCH" = win64 ] && bits=64
title="VexilonDll $VX_VERSION for $bits-bit hosts: the $VX_PACKAGE_ARCH package"
[ "$(head -n 1 <<<"$text")" = "$title" ] || fail "README.txt's title is not '$title'"
grep -qx "Version: $VX_VERSION" <<<"$text" || fail "README.txt has no line 'Version: $VX_VERSION'"

# shellcheck source=/dev/null  # written by cmake/shipping.cmake
. "$build/release.env"
commit=${VX_SOURCE_COMMIT%+changes}
if [ -z "$commit" ]; then
  expected="Commit:  none: the sources were no git checkout"
else
  expected="Commit:  $commit of the VexilonDll sources"
  git -C "$source_dir" cat-file -e "$commit^{commit}" 2>/dev/null ||
    fail "README.txt names commit $commit, which the sources' git does not know"
fi
grep -qxF "$expected" <<<"$text" || fail "README.txt has no line '$expected'"
marked=0
grep -q '^ *with changes that no commit holds' <<<"$text" && marked=1
if [ "$VX_SOURCE_COMMIT" != "$commit" ] && [ $marked -eq 0 ]; then
  fail "README.txt does not say that the sources had changes"
elif [ "$VX_SOURCE_COMMIT" = "$commit" ] && [ $marked -eq 1 ]; then
  fail "README.txt says the sources had changes; the build tree's had none"
fi

# "What it holds": one entry a line, a file or a folder (ending in a backslash), or several
# after one another ("LICENSE, THIRD-PARTY-NOTICES").
entries=$(sed -n '/^What it holds$/,/^$/p' <<<"$text" | sed -n 's/^  \([^ ]\+\).*/\1/p' |
          tr '\\' '/')
[ -n "$entries" ] || fail "README.txt lists nothing under 'What it holds'"
for entry in $entries; do
  [ -e "$root/$entry" ] || fail "README.txt lists $entry, which the package does not hold"
done
while IFS= read -r file; do
  listed=0
  for entry in $entries; do
    if [ "$file" = "$entry" ] || { [[ $entry == */ ]] && [[ $file == "$entry"* ]]; }; then
      listed=1
    fi
  done
  [ $listed -eq 1 ] || fail "README.txt does not list $file"
done < <(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)

# The first commands, and the guide's block they come from.
commands=$(sed -n '/^Trying it$/,/^Building a host$/p' <<<"$text" | sed -n 's/^    //p')
guide=$(awk '
  /^#+ / { section = $0 }
  /^```cmd$/ && section == "### Trying it with the stand-ins" && !done { inside = 1; next }
  /^```/ && inside { inside = 0; done = 1; next }
  inside { print }
' "$root/host-guide.md")
guide=${guide//VexilonDll-$VX_VERSION-win32/$package}
if [ -z "$commands" ] || [ "$commands" != "$guide" ]; then
  fail "README.txt's first commands are not the guide's walk-through for $package:"
  diff <(echo "$guide") <(echo "$commands") || true
fi

toolchain=$(grep -o -- "-DCMAKE_TOOLCHAIN_FILE=~/$package/[^ ]*" <<<"$text" | head -n 1 || true)
if [ -z "$toolchain" ] || [ ! -f "$root/${toolchain#*"~/$package/"}" ]; then
  fail "README.txt's Linux command names no toolchain file of the package: '$toolchain'"
fi

[ $status -eq 0 ] &&
  echo "README.txt: $package, ${expected#Commit:  }; $(wc -w <<<"$entries") entries; its commands are the guide's"
exit $status
