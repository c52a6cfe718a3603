#!/usr/bin/env bash
# Makes the package with CPack from this build tree and unpacks it, so that the tests that
# follow use what ships.
#
#   package.sh CMAKE CPACK CPACK_CONFIG ZIP UNPACK_DIR
set -euo pipefail
cmake=$1
cpack=$2
config=$3
zip=$4
unpack=$5

rm -f "$zip"
"$cpack" --config "$config"
if [ ! -f "$zip" ]; then
  echo "cpack made no $zip"; exit 1
fi
rm -rf "$unpack"
mkdir -p "$unpack"
(cd "$unpack" && "$cmake" -E tar xf "$zip")
echo "unpacked $(basename "$zip") into $unpack"
