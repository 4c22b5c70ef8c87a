#!/bin/sh
# The glyph benchmark's renderer on one font at a small size: 26 masks in the
# file's layout, A to Z, each with a region that maskcontour traces.
#   smoke_test.sh RENDERER FONT MEX_DIR WORK_FILE [OCTAVE_CLI]
set -eu
renderer=$1 font=$2 mex_dir=$3 work_file=$4 octave_cli=${5:-octave-cli}
"$renderer" "$work_file" 24 "$font"
"$octave_cli" --norc --no-history --no-window-system --eval "
  addpath ('$mex_dir');
  fid = fopen ('$work_file', 'r', 'ieee-le');
  assert (fread (fid, 1, 'uint32') == 26);
  for k = 1:26
    head = fread (fid, 4, 'uint32')';
    assert (head(1:2) == [k 1] && all (head(3:4) > 2));
    mask = reshape (fread (fid, prod (head(3:4)), 'uint8'), head(3), head(4));
    assert (all (mask(:) == 0 | mask(:) == 1) && ! any ([mask(1, :), mask(end, :)]));
    P = maskcontour (mask, 20);
    assert (size (P) == [2 20] && all (P(1, :) > 1 & P(1, :) < head(4)));
  end
  assert (isempty (fread (fid, 1)));
  fclose (fid);
  disp ('render_glyphs: 26 masks, each traced');
  exit (0);"
