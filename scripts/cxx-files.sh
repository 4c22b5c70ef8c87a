#!/usr/bin/env bash
# Prints the repository's C++ files (.h, .cpp), one a line, from the root: in a
# git checkout the tracked ones and the untracked ones git does not ignore,
# elsewhere every one outside build/. For the checks (scripts/check-*.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' | sort -u
else
  find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort
fi
