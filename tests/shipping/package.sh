#!/usr/bin/env bash
# Makes the release files of this build tree as scripts/package does (without building) and
# unpacks them, so that the tests that follow use what ships: the package zip into
# UNPACK_DIR/package, the symbols zip into UNPACK_DIR/symbols.
#
#   package.sh BUILD_DIR RELEASE_DIR UNPACK_DIR [make-release options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
release=$(realpath -m "$2")
unpack=$(realpath -m "$3")
shift 3

rm -rf "$release" "$unpack"
"$here/../../tools/release/make-release" "$build" "$release" "$@"
. "$build/release.env"
for part in package symbols; do
  zip=$release/$VX_PACKAGE_NAME.zip
  [ $part = symbols ] && zip=$release/$VX_PACKAGE_NAME-symbols.zip
  mkdir -p "$unpack/$part"
  (cd "$unpack/$part" && "$VX_CMAKE" -E tar xf "$zip")
done
echo "unpacked into $unpack"
