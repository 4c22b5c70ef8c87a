#!/usr/bin/env bash
# modules.manifest and the source folders agree: every C++ source of the
# logic and the gateways is listed, and every listed file exists.
#   scripts/check-manifest.sh        prints each disagreement, fails if any
set -euo pipefail
cd "$(dirname "$0")/.."
listed=$(grep -v '^[[:space:]]*#' modules.manifest | grep -o '[^[:space:]=]*\.cpp' | sort -u)
present=$(find core dispatch align distance contour inner library modules -name '*.cpp' | sort -u)
bad=0
for file in $(comm -13 <(echo "$listed") <(echo "$present")); do
  echo "modules.manifest: $file is not listed"
  bad=1
done
for file in $(comm -23 <(echo "$listed") <(echo "$present")); do
  echo "modules.manifest: $file does not exist"
  bad=1
done
[ "$bad" -eq 0 ] && echo "check-manifest: the manifest lists every source"
exit "$bad"
