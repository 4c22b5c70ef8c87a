#!/usr/bin/env bash
# Writes the Octave package, a tarball that `pkg install` accepts:
#   scripts/make-package.sh [build-folder [output-folder]]   (default: build, build)
# The build folder is a configured CMake build: its package_files.txt lists
# what the package holds (the sources and headers of the modules and their
# parts, the MEX boundary, the toolbox's .m files), as CMake finds them.
# The package holds DESCRIPTION, COPYING, INDEX and pre_install.m, inst/ with
# the toolbox's .m files (the help files and the shape-level functions), and
# src/ with the sources, modules.manifest and toolbox/build_modules.m (where
# pkg does not install it), which pre_install.m runs to compile the modules
# into inst/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
output="${2:-$build}"
list="$build/package_files.txt"
if [ ! -f "$list" ]; then
  echo "make-package.sh: $list not found: configure the build first (make configure)" >&2
  exit 1
fi
mkdir -p "$output"
output="$(cd "$output" && pwd)"

version="$(sed -n 's/^Version: *//p' "$root/packaging/octave/DESCRIPTION")"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
package="$staging/ringmatch"
mkdir -p "$package/inst" "$package/src"

cp "$root/packaging/octave/DESCRIPTION" "$root/packaging/octave/INDEX" \
  "$root/packaging/octave/pre_install.m" "$root/COPYING" "$package/"
mkdir -p "$package/src/toolbox"
cp "$root/modules.manifest" "$package/src/"
cp "$root/toolbox/build_modules.m" "$package/src/toolbox/"
while read -r place file; do
  case "$place" in
    src) from="$root/$file" to="$package/src/$file" ;;
    toolbox) from="$root/toolbox/$file" to="$package/inst/$file" ;;
    *) echo "make-package.sh: $list: unknown line '$place $file'" >&2; exit 1 ;;
  esac
  mkdir -p "$(dirname "$to")"
  cp "$from" "$to"
done < "$list"

tarball="$output/ringmatch-$version.tar.gz"
tar -C "$staging" -czf "$tarball" ringmatch
echo "$tarball"
