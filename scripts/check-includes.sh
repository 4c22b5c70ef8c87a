#!/usr/bin/env bash
# Every project include is written from the repository root ("align/warp_align.h"),
# never relative to the including file ("../x.h", or a bare name found only beside
# it). "mex.h" stays bare: the include path chooses the real host's or the
# standalone one. tests/octave/probe_tree is a stand-in source tree of its own,
# whose includes are written from its own root.
#   scripts/check-includes.sh        prints each offending line, fails if any
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
probe_root=tests/octave/probe_tree

files=$(scripts/cxx-files.sh)

bad=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  base=.
  case "$file" in "$probe_root"/*) base=$probe_root ;; esac
  while IFS=: read -r line include; do
    name="${include#*\"}"
    name="${name%%\"*}"
    if [ "$name" = mex.h ]; then continue; fi
    if [[ "$name" == *../* || "$name" == ./* ]]; then
      echo "$file:$line: relative include \"$name\""
      bad=1
    elif [ ! -f "$base/$name" ]; then
      echo "$file:$line: \"$name\" is not a path from the root ($base)"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done <<< "$files"

if [ "$bad" -ne 0 ]; then
  echo "check-includes: write project includes from the repository root" >&2
  exit 1
fi
echo "check-includes: every project include is written from the root"
