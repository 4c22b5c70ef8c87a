#!/bin/sh
# One module across the two hosts: the standalone host writes its random
# cases, Octave repeats and compares them.
#   crosshost.sh GENERATOR MODULE MEX_DIR CASE_FILE [OCTAVE_CLI]
# OCTAVE_CLI is the octave-cli that CMake found (default: the one on the PATH).
set -eu
generator=$1 module=$2 mex_dir=$3 case_file=$4 octave_cli=${5:-octave-cli}
here=$(cd "$(dirname "$0")" && pwd)
"$generator" "$case_file"
"$octave_cli" --norc --no-history --no-window-system --eval \
  "addpath ('$mex_dir'); addpath ('$here'); crosshost_check ('$module', '$case_file'); exit (0);"
