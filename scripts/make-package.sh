#!/usr/bin/env bash
# Writes the Octave package, a tarball that `pkg install` accepts:
#   scripts/make-package.sh [output-folder]      (default: build)
# It holds DESCRIPTION, COPYING and INDEX, inst/ with the help files and the
# shape-level functions, and
# src/ with the module sources and the Makefile that builds them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
output="${1:-$root/build}"
mkdir -p "$output"
output="$(cd "$output" && pwd)"

version="$(sed -n 's/^Version: *//p' "$root/packaging/octave/DESCRIPTION")"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
package="$staging/ringmatch"
mkdir -p "$package/inst" "$package/src"

cp "$root/packaging/octave/DESCRIPTION" "$root/packaging/octave/INDEX" "$root/COPYING" "$package/"
cp "$root/packaging/octave/Makefile" "$root/modules.manifest" "$package/src/"
cp "$root/toolbox/ringalign.m" "$root/toolbox/absdiff.m" "$root/toolbox/tentdiff.m" \
  "$root/toolbox/maskcontour.m" "$root/toolbox/resamplecontour.m" "$root/toolbox/innerdistance.m" \
  "$root/toolbox/ringlibrary.m" \
  "$package/inst/"
# The shape-level functions and the private functions they share.
cp "$root/toolbox/contourhist.m" "$root/toolbox/ringmatch.m" "$root/toolbox/ringmatchall.m" "$package/inst/"
cp -R "$root/toolbox/private" "$package/inst/"
# The sources the modules are built from, in their folders (the standalone
# host is for the tests only).
(
  cd "$root"
  find core dispatch align distance contour inner library modules -name '*.cpp' -o -name '*.h'
  find host -maxdepth 1 \( -name '*.h' -o -name 'mex_exports.*' \)
) | LC_ALL=C sort | tar -C "$root" -cf - --no-recursion -T - | tar -C "$package/src" -xf -

tarball="$output/ringmatch-$version.tar.gz"
tar -C "$staging" -czf "$tarball" ringmatch
echo "$tarball"
