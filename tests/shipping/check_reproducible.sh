#!/usr/bin/env bash
# Builds the release twice, with scripts/package, from two copies of the sources at paths of
# different lengths, one after the other, the second with another umask and time zone, and
# checks that both release folders hold the same bytes, and the same as this build tree's;
# and that no path of either copy is inside any shipped file.
#
#   check_reproducible.sh SOURCE_DIR WORK_DIR SOURCE_DATE_EPOCH [RELEASE_DIR]
#
# The copies hold what git sees of SOURCE_DIR, tracked files and new ones, as they are now,
# each committed into a repository of its own at the time SOURCE_DATE_EPOCH: the builds take
# their time stamps from the commit, as a build of a clone does, with no SOURCE_DATE_EPOCH
# in their environment. A copy's commit is not the one the sources are, which the
# packages' README.txt names: VX_SOURCE_COMMIT, from the environment, names it for them
# (as cmake/reproducible.cmake reads it), and must be set.
set -euo pipefail
source_dir=$1
work=$(realpath -m "$2")
epoch=$3
reference=${4:-}
copies=("$work/one/VexilonDll" "$work/a-second-and-longer-path/src")
[ -n "${VX_SOURCE_COMMIT+set}" ] || { echo "check_reproducible.sh: VX_SOURCE_COMMIT is not set"; exit 2; }
export VX_SOURCE_COMMIT
status=0

rm -rf "$work"
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -p -t "$copy")
  git -C "$copy" init -q
  git -C "$copy" add -A
  GIT_COMMITTER_DATE="@$epoch +0000" git -C "$copy" -c user.name=VexilonDll \
    -c user.email=build@vexilon.invalid commit -q --date="@$epoch +0000" -m "sources"
done

build() {
  local copy=$1 log=$1.log
  shift
  if ! (cd "$copy" && env -u SOURCE_DATE_EPOCH "$@" scripts/package) >"$log" 2>&1; then
    echo "scripts/package failed in $copy:"; tail -n 30 "$log"; exit 1
  fi
}
build "${copies[0]}"
build "${copies[1]}" TZ=Pacific/Chatham bash -c 'umask 077 && exec "$0"'

releases=("${copies[0]}/build/windows/package" "${copies[1]}/build/windows/package")
[ -n "$reference" ] && releases+=("$reference")
files=$(cd "${releases[0]}" && ls)
echo "release files: $(tr '\n' ' ' <<<"$files")"
for other in "${releases[@]:1}"; do
  if [ "$(cd "$other" && ls)" != "$files" ]; then
    echo "FAIL: $other holds other files: $(cd "$other" && ls | tr '\n' ' ')"; status=1
    continue
  fi
  for file in $files; do
    cmp -s "${releases[0]}/$file" "$other/$file" && continue
    echo "FAIL: $file differs between ${releases[0]} and $other"; status=1
    case $file in
      *.zip)  # which members differ
        rm -rf "$work/a" "$work/b"; mkdir -p "$work/a" "$work/b"
        (cd "$work/a" && cmake -E tar xf "${releases[0]}/$file")
        (cd "$work/b" && cmake -E tar xf "$other/$file")
        diff -rq "$work/a" "$work/b" || true
        ;;
    esac
  done
done

# No path of a copy in any shipped file (the package and the symbols).
rm -rf "$work/unpacked"; mkdir -p "$work/unpacked"
for zip in "${releases[0]}"/*.zip; do
  (cd "$work/unpacked" && cmake -E tar xf "$zip")
done
for copy in "${copies[@]}"; do
  if leaks=$(grep -rlaF "$copy" "$work/unpacked"); then
    echo "FAIL: $copy is written in:"; echo "$leaks"; status=1
  fi
done

[ $status -eq 0 ] && echo "two builds from two paths: the same bytes in every release file"
exit $status
