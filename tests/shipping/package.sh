#!/usr/bin/env bash
# Makes the release files of the build trees as scripts/package does (without building),
# each tree's zips in turn into one release folder with one SHA256SUMS, and unpacks them,
# so that the tests that follow use what ships: each package zip into
# UNPACK_DIR/package/<its top folder>, each symbols zip into UNPACK_DIR/symbols/<...>.
#
#   package.sh RELEASE_DIR UNPACK_DIR BUILD_DIR... [make-release options...]
#
# The options (from the first argument that begins with "--") go to make-release.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release=$(realpath -m "$1")
unpack=$(realpath -m "$2")
shift 2
builds=()
while [ $# -gt 0 ] && [[ $1 != --* ]]; do builds+=("$1"); shift; done

rm -rf "$release" "$unpack"
"$here/../../tools/release/make-release" "${builds[@]}" "$release" "$@"
. "${builds[0]}/release.env"
for zip in "$release"/*.zip; do
  part=package
  [[ $zip == *-symbols.zip ]] && part=symbols
  mkdir -p "$unpack/$part"
  (cd "$unpack/$part" && "$VX_CMAKE" -E tar xf "$zip")
done
echo "unpacked into $unpack"
