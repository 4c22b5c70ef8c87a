#!/usr/bin/env bash
# No code compiled with instruction-set flags can stand in for code without
# them: an object of a *_avx2.cpp file may define no weak code symbol (an
# inline function or template instance with external linkage, nm's "W"), which
# the linker could keep for callers on CPUs without AVX2. (Weak data, such as
# the sanitizers' type descriptors, is no such risk.)
#   scripts/check-isa-symbols.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
if ! command -v nm >/dev/null 2>&1; then
  echo "check-isa-symbols: nm not found, skipped"
  exit 0
fi
objects=$(find "$build_dir" -path "$build_dir/platforms" -prune -o -name '*_avx2.cpp.o' -print)
if [ -z "$objects" ]; then
  echo "check-isa-symbols: no AVX2 objects in $build_dir, nothing to check"
  exit 0
fi
bad=0
for object in $objects; do
  shared=$(nm -C "$object" | awk '$2 == "W"' || true)
  if [ -n "$shared" ]; then
    echo "$object: symbols the linker may share with code without AVX2:"
    echo "$shared" | sed 's/^/  /'
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "check-isa-symbols: give these internal linkage (an anonymous namespace)" >&2
  exit 1
fi
echo "check-isa-symbols: $(echo "$objects" | wc -l) AVX2 objects, no symbol shared"
