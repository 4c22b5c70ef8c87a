#!/usr/bin/env bash
# Every C++ file of the repository is formatted as .clang-format says.
#   scripts/check-format.sh          prints each file that is not, fails if any
# Without clang-format it says so and passes: the check is for developers'
# machines, and formatting never changes what the code does.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format not found, skipped (apt-get install clang-format)"
  exit 0
fi
files=$(scripts/cxx-files.sh)
bad=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "$file: not clang-formatted (clang-format -i $file)"
    bad=1
  fi
done <<< "$files"
if [ "$bad" -ne 0 ]; then
  echo "check-format: format the files above with the repository's .clang-format" >&2
  exit 1
fi
echo "check-format: every C++ file is clang-formatted ($(clang-format --version | grep -o 'version [0-9.]*'))"
