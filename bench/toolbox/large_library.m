function large_library(shapeCount, blockSize, queryCount, k)
%LARGE_LIBRARY  A library of many contours prepared in blocks and queried block by block.
%   large_library(shapeCount, blockSize, queryCount, k), by default 100000
%   contours of examples/library_shapes.m (classes of 20, 100 points) in
%   blocks of 10000, 5 queries (instances of a class that the library does
%   not hold) and k = 40; one worker, default options. Each block is
%   prepared (RINGPREPARE), measured, queried (RINGNEAREST against the
%   block, its indices counted in the whole library) and let go, so that
%   only one block is held at a time, as each server of a cluster holds
%   its part with 'SplitLibrary'. The blocks' nearest are merged into the
%   whole library's k nearest (ties in library order), and the merge is
%   checked, bit for bit, against one call over the first two blocks'
%   first 1000 contours. It prints the times per block (preparing; a call
%   with one query and with all, from which what a call costs whatever its
%   queries and what each query adds), the memory a prepared shape takes,
%   and the load average.
%
%   octave-cli --eval "addpath('build/octave', 'bench/toolbox', 'examples'); large_library"

if nargin < 1, shapeCount = 100000; end
if nargin < 2, blockSize = 10000; end
if nargin < 3, queryCount = 5; end
if nargin < 4, k = 40; end
fprintf('load average at the start %s', fileread('/proc/loadavg'));
started = tic;
shapes = library_shapes(ceil(shapeCount / 20) + 1, 20);
queries = shapes(shapeCount + 1:shapeCount + queryCount);
shapes = shapes(1:shapeCount);
fprintf('%d contours of library_shapes made in %.1f s\n', shapeCount, toc(started));

% The merge, checked first on a small library cut in two.
part = {shapes(1:1000), shapes(blockSize + 1:blockSize + 1000)};
[idx, totals] = ringnearest(queries, [part{:}], k, 'Workers', 1, 'Progress', false);
[idx1, totals1] = ringnearest(queries, part{1}, k, 'Workers', 1, 'Progress', false);
[idx2, totals2] = ringnearest(queries, part{2}, k, 'Workers', 1, 'Progress', false);
[mergedIdx, mergedTotals] = mergeNearest({idx1, idx2 + 1000}, {totals1, totals2}, k);
assert(isequal(mergedIdx, idx) && isequal(mergedTotals, totals), 'the merge differs');
fprintf('the merge of two parts equals one call, bit for bit\n');

blocks = ceil(shapeCount / blockSize);
prepareSeconds = zeros(1, blocks);
querySeconds = zeros(1, blocks);
oneQuerySeconds = zeros(1, blocks);
bytes = zeros(1, blocks);
idxParts = cell(1, blocks);
totalParts = cell(1, blocks);
for b = 1:blocks
  members = (b - 1) * blockSize + 1:min(shapeCount, b * blockSize);
  tic;
  L = ringprepare(shapes(members));
  prepareSeconds(b) = toc;
  held = whos('L');
  bytes(b) = held.bytes;
  tic;
  ringnearest(queries(1), L, k, 'Workers', 1, 'Progress', false);
  oneQuerySeconds(b) = toc;
  tic;
  [idxParts{b}, totalParts{b}] = ringnearest(queries, L, k, 'Workers', 1, 'Progress', false);
  querySeconds(b) = toc;
  idxParts{b} = idxParts{b} + members(1) - 1;
  clear L;
  fprintf('block %d: %d shapes prepared in %.2f s (%.1f MB), 1 query in %.2f s, %d in %.2f s; load %s', ...
          b, numel(members), prepareSeconds(b), bytes(b) / 1e6, oneQuerySeconds(b), queryCount, ...
          querySeconds(b), fileread('/proc/loadavg'));
end
[idx, totals] = mergeNearest(idxParts, totalParts, k);
assert(isequal(size(idx), [queryCount, min(k, shapeCount)]) && all(diff(totals, 1, 2)(:) >= 0));

fprintf(['\n| shapes | blocks | prepare (all blocks) | per shape | memory per prepared shape | ' ...
         '%d queries against every block | per query |\n'], queryCount);
fprintf('|---|---|---|---|---|---|---|\n');
fprintf('| %d | %d of %d | %.1f s | %.2f ms | %.1f kB | %.1f s | %.2f s |\n', shapeCount, blocks, ...
        blockSize, sum(prepareSeconds), 1e3 * sum(prepareSeconds) / shapeCount, ...
        sum(bytes) / shapeCount / 1e3, sum(querySeconds), sum(querySeconds) / queryCount);
fprintf('median block: prepared in %.2f s, 1 query in %.2f s, %d queries in %.2f s\n', ...
        median(prepareSeconds), median(oneQuerySeconds), queryCount, median(querySeconds));
% A call's cost that does not grow with its queries (L's checks, the
% library's preparation in the compiled call), and each query's own.
perQuery = (querySeconds - oneQuerySeconds) / max(1, queryCount - 1);
fprintf(['per block and call: %.2f s fixed (median), %.3f s per query (median); over the %d ' ...
         'blocks: %.1f s fixed, %.2f s per query\n'], median(oneQuerySeconds - perQuery), ...
        median(perQuery), blocks, sum(oneQuerySeconds - perQuery), sum(perQuery));
fprintf('load average at the end %s', fileread('/proc/loadavg'));
end

function [idx, totals] = mergeNearest(idxParts, totalParts, k)
% The k nearest of the whole library from those of its parts (in library
% order, indices counted in the whole library): sort is stable, so equal
% totals keep the parts' order, which is the library's.
idx = [idxParts{:}];
totals = [totalParts{:}];
[totals, order] = sort(totals, 2);
rows = repmat((1:size(idx, 1))', 1, size(idx, 2));
idx = idx(sub2ind(size(idx), rows, order));
columns = min(k, size(idx, 2));
idx = idx(:, 1:columns);
totals = totals(:, 1:columns);
end
