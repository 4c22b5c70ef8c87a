#!/usr/bin/env bash
# A MATLAB module file as the stand-in root's build makes it: it exports
# mexFunction and the interface-version entry and nothing else, and it needs
# no shared C++ runtime (MATLAB ships an older one than this compiler's).
#   check_module.sh MODULE_FILE
set -euo pipefail
module=$1
exports=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
expected="mexFunction mexfilerequiredapiversion "
if [ "$exports" != "$expected" ]; then
  echo "$module exports '$exports', expected '$expected'" >&2
  exit 1
fi
runtime=$(readelf -d "$module" | grep NEEDED | grep -E 'libstdc\+\+|libgcc_s' || true)
if [ -n "$runtime" ]; then
  echo "$module needs a shared C++ runtime:" >&2
  echo "$runtime" >&2
  exit 1
fi
echo "$module: exports $exports; no shared C++ runtime"
