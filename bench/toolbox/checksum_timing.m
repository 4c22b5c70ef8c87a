function checksum_timing(rounds, source)
%CHECKSUM_TIMING  Side by side: the checksum of a prepared library by
%   RINGCHECKSUM (compiled, H read in place) and by its definition in .m
%   code (tests/octave/reference_prepared_checksum.m: a typecast copy of H
%   and sums of its 32-bit words).
%   checksum_timing(rounds, source), by default 7 rounds and 1400: L is
%   RINGPREPARE of the first source contours of LIBRARY_SHAPES (100 points,
%   default options). Each round times both, in turns, and both must give
%   the same four numbers. Prints every round, the load average and the
%   medians.
%
%   octave-cli --eval "addpath('build/octave', 'bench/toolbox', 'examples', 'tests/octave'); checksum_timing"

if nargin < 1 || isempty(rounds), rounds = 7; end
if nargin < 2 || isempty(source), source = 1400; end
shapes = library_shapes(ceil(source / 20), 20);
L = ringprepare(shapes(1:source));
fprintf('The checksum of %d prepared contours of 100 points, %.1f MB of descriptors\n', ...
        source, 8 * numel(L.H) / 1e6);
small = [L.version, reshape(L.counts, 1, []), L.descriptorSettings, L.librarySettings];
seconds = NaN(rounds, 2);
for r = 1:rounds
  fprintf('round %d, load average %s', r, fileread('/proc/loadavg'));
  for m = mod((0:1) + r - 1, 2) + 1
    started = tic;
    if m == 1
      compiled = ringchecksum(L.H, small);
    else
      reference = reference_prepared_checksum(L);
    end
    seconds(r, m) = toc(started);
  end
  fprintf('  ringchecksum %.4f s, .m definition %.4f s\n', seconds(r, 1), seconds(r, 2));
  assert(isequal(compiled, reference, L.checksum), 'round %d: the checksums differ', r);
end
middle = median(seconds, 1);
fprintf('\n| ringchecksum | .m definition | ratio |\n|---|---|---|\n');
fprintf('| %.4f s | %.4f s | %.1fx |\n', middle(1), middle(2), middle(2) / middle(1));
end
