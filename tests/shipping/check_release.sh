#!/usr/bin/env bash
# Checks the release folder: for each package name the package zip and the symbols zip,
# and SHA256SUMS, which names every zip there and verifies with sha256sum --check.
#
#   check_release.sh RELEASE_DIR PACKAGE_NAME...
set -euo pipefail
cd "$1"
shift
status=0

expected=SHA256SUMS
for name in "$@"; do
  expected+=$'\n'"$name-symbols.zip"$'\n'"$name.zip"
done
if [ "$(ls | LC_ALL=C sort)" != "$(LC_ALL=C sort <<<"$expected")" ]; then
  echo "FAIL: the release folder holds: $(ls | tr '\n' ' ')"; status=1
fi
if [ "$(awk '{print $2}' SHA256SUMS | LC_ALL=C sort)" != "$(ls -- *.zip | LC_ALL=C sort)" ]; then
  echo "FAIL: SHA256SUMS does not name exactly the zips:"; cat SHA256SUMS; status=1
fi
sha256sum --check --strict SHA256SUMS || status=1
exit $status
