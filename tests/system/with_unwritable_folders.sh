#!/usr/bin/env bash
# with_unwritable_folders.sh DIR PROGRAM [ARGS...] : runs PROGRAM with two small file systems
# of its own under DIR, a read-only one (DIR/readonly) and a full one (DIR/full, a tmpfs of
# 16 KiB filled by one file), and unmounts them when it ends. Their Windows paths reach the
# program in VEXILON_TEST_READONLY_TEMP and VEXILON_TEST_FULL_TEMP; a folder that cannot be
# mounted (not root, or a sandbox that refuses mount) is left out, and
# VEXILON_TEST_UNMOUNTED_WHY says why, for the test to report as a skip.
set -uo pipefail
dir=$(realpath -m "$1")
shift
mkdir -p "$dir/readonly" "$dir/full"

mounted=()
cleanup() {
  # Lazily: the persistent wineserver may still hold a folder open for a moment.
  for point in "${mounted[@]}"; do umount -l "$point" 2>/dev/null; done
}
trap cleanup EXIT

windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

why=""
for point in "$dir/readonly" "$dir/full"; do
  mountpoint -q "$point" && umount -l "$point"  # left by a run that was killed
done
if error=$(mount -t tmpfs -o ro,size=16k vexilon-readonly "$dir/readonly" 2>&1); then
  mounted+=("$dir/readonly")
  export VEXILON_TEST_READONLY_TEMP="$(windows_path "$dir/readonly")"
else
  why+="read-only folder not mounted: $error; "
fi
if error=$(mount -t tmpfs -o size=16k vexilon-full "$dir/full" 2>&1); then
  mounted+=("$dir/full")
  # Every block taken; dd ends when the file system is full.
  dd if=/dev/zero of="$dir/full/filler" bs=4k >/dev/null 2>&1
  export VEXILON_TEST_FULL_TEMP="$(windows_path "$dir/full")"
else
  why+="full folder not mounted: $error; "
fi
[ -n "$why" ] && export VEXILON_TEST_UNMOUNTED_WHY="$why"

"$@"
