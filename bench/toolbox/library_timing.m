function library_timing(rounds, tableShapes, queryCount, classCount, perClass, k)
%LIBRARY_TIMING  Side by side: the plain Octave loop, ringmatchall, ringnearest.
%   library_timing(rounds, tableShapes, queryCount, classCount, perClass, k),
%   by default 3 rounds; one worker and default options throughout, on
%   contours of 100 points from LIBRARY_SHAPES (classes of deformed,
%   articulated, noisy, resampled shapes, a third of them traversed the
%   other way). Two parts, each timed in an order that moves from round to
%   round:
%   The table: RINGMATCHALL(shapes) over tableShapes contours (default
%   200: 10 classes of 20), against the plain Octave loop over ABSDIFF and
%   RINGALIGN, both directions, on the pairs of the first 10 rows (the
%   descriptors made beforehand, the search's default span).
%   The nearest: RINGNEAREST(queries, library, k) against
%   RINGMATCHALL(queries, library) with each row sorted, queryCount
%   queries (default 100) against classCount classes of perClass contours
%   (default 50 of 20: 1000), k = 40 by default; the queries are further
%   instances of the library's classes. Both times include describing
%   every contour.
%   The compiled entry: RINGLIBRARY's full rows against its k nearest, on
%   the same descriptors made beforehand, for the first min(20, queryCount)
%   queries: the matching alone, without describing the contours.
%   A tableShapes of 0 leaves the table out.
%   It prints every run (its time and the process's CPU time), the load
%   average before each round, and the medians per pair with their ratios,
%   of both: on a machine whose load exceeds its cores the CPU time is the
%   steadier measure of the work. The table must be the plain loop's and
%   the nearest shapes the sorted table's, bit for bit.
%
%   octave-cli --eval "addpath('build/octave', 'bench/toolbox', 'examples'); library_timing"

defaults = {3, 200, 100, 50, 20, 40};
given = {};
if nargin >= 1, given{1} = rounds; end
if nargin >= 2, given{2} = tableShapes; end
if nargin >= 3, given{3} = queryCount; end
if nargin >= 4, given{4} = classCount; end
if nargin >= 5, given{5} = perClass; end
if nargin >= 6, given{6} = k; end
defaults(1:numel(given)) = given;
[rounds, tableShapes, queryCount, classCount, perClass, k] = defaults{:};
haveNearest = exist('ringnearest') == 2; %#ok<EXIST>

plainPerPair = NaN;
plainCpuPerPair = NaN;
if tableShapes > 0
% The table.
shapes = library_shapes(ceil(tableShapes / 20), 20);
shapes = shapes(1:tableShapes);
plainRows = min(10, tableShapes);
H = cellfun(@contourhist, shapes, 'UniformOutput', false);
Hreversed = cellfun(@(S) contourhist(S(:, end:-1:1)), shapes, 'UniformOutput', false);
spans = ringlibrary(cellfun(@(S) size(S, 2), shapes), [0.1 8 NaN 0 0 0]);
fprintf('The table: %d contours of 100 points, one worker, default options\n', tableShapes);
names = {'plain loop', 'ringmatchall'};
pairs = [plainRows * tableShapes, tableShapes ^ 2];
tableSeconds = NaN(rounds, 2);
tableCpu = NaN(rounds, 2);
for r = 1:rounds
  fprintf('round %d, load average %s', r, fileread('/proc/loadavg'));
  for m = mod((0:1) + r - 1, 2) + 1
    started = tic;
    cpuStarted = cputime;
    if m == 1
      plain = zeros(plainRows, tableShapes);
      for i = 1:plainRows
        for j = 1:tableShapes
          [~, forward] = ringalign(absdiff(H{i}, H{j}), 0.1, 8, spans(j));
          [~, backward] = ringalign(absdiff(H{i}, Hreversed{j}), 0.1, 8, spans(j));
          plain(i, j) = min(forward, backward);
        end
      end
    else
      T = ringmatchall(shapes, 'Workers', 1, 'Progress', false);
    end
    tableSeconds(r, m) = toc(started);
    tableCpu(r, m) = cputime - cpuStarted;
    fprintf('  %-12s %7.2f s  %.3f ms per pair (CPU %.3f ms)\n', names{m}, tableSeconds(r, m), ...
            1000 * tableSeconds(r, m) / pairs(m), 1000 * tableCpu(r, m) / pairs(m));
  end
  assert(isequal(plain, T(1:plainRows, :)), 'the table is not the plain loop''s');
end
perPair = median(tableSeconds, 1) ./ pairs;
cpuPerPair = median(tableCpu, 1) ./ pairs;
fprintf(['\n| run | median per pair | ratio to the plain loop | median CPU per pair | ' ...
         'ratio |\n|---|---|---|---|---|\n']);
for m = 1:2
  fprintf('| %s | %.3f ms | %.2fx | %.3f ms | %.2fx |\n', names{m}, 1000 * perPair(m), ...
          perPair(m) / perPair(1), 1000 * cpuPerPair(m), cpuPerPair(m) / cpuPerPair(1));
end
plainPerPair = perPair(1);
plainCpuPerPair = cpuPerPair(1);
end
if ~haveNearest || queryCount < 1
  return;
end

% The nearest.
[all, labels] = library_shapes(classCount, perClass + 1);
isQuery = false(size(labels));
for c = 1:classCount
  isQuery(find(labels == c, 1, 'last')) = true;
end
queries = all(isQuery);
queries = queries(1 + mod((0:queryCount - 1), numel(queries)));
library = all(~isQuery);
K = numel(library);
fprintf(['\nThe nearest: %d queries against %d contours of 100 points (%d classes), ' ...
         'k = %d, one worker, default options\n'], queryCount, K, classCount, k);
names = {'ringmatchall + sort', 'ringnearest'};
nearestSeconds = NaN(rounds, 2);
nearestCpu = NaN(rounds, 2);
for r = 1:rounds
  fprintf('round %d, load average %s', r, fileread('/proc/loadavg'));
  for m = mod((0:1) + r - 1, 2) + 1
    started = tic;
    cpuStarted = cputime;
    if m == 1
      T = ringmatchall(queries, library, 'Workers', 1, 'Progress', false);
      [sorted, idx] = sort(T, 2);
      sorted = sorted(:, 1:min(k, K));
      idx = idx(:, 1:min(k, K));
    else
      [nearestIdx, nearestTotals] = ringnearest(queries, library, k, 'Workers', 1, ...
                                                'Progress', false);
    end
    nearestSeconds(r, m) = toc(started);
    nearestCpu(r, m) = cputime - cpuStarted;
    fprintf('  %-20s %7.2f s  %.3f ms per pair (CPU %.3f ms)\n', names{m}, ...
            nearestSeconds(r, m), 1000 * nearestSeconds(r, m) / (queryCount * K), ...
            1000 * nearestCpu(r, m) / (queryCount * K));
  end
  assert(isequal(nearestIdx, idx) && isequal(nearestTotals, sorted), ...
         'the nearest shapes are not the sorted table''s');
end
fprintf('load average at the end %s', fileread('/proc/loadavg'));
perPair = median(nearestSeconds, 1) / (queryCount * K);
cpuPerPair = median(nearestCpu, 1) / (queryCount * K);
fprintf(['\n| run | median per pair | ratio to the plain loop | median CPU per pair | ' ...
         'ratio |\n|---|---|---|---|---|\n']);
for m = 1:2
  fprintf('| %s | %.3f ms | %.2fx | %.3f ms | %.2fx |\n', names{m}, 1000 * perPair(m), ...
          perPair(m) / plainPerPair, 1000 * cpuPerPair(m), cpuPerPair(m) / plainCpuPerPair);
end
fprintf('\nringnearest: %.1fx faster than ringmatchall + sort (CPU: %.1fx)\n', ...
        perPair(1) / perPair(2), cpuPerPair(1) / cpuPerPair(2));

% The compiled entry alone.
entryQueries = min(20, queryCount);
candidates = cellfun(@(S) [contourhist(S), contourhist(S(:, end:-1:1))], library, ...
                     'UniformOutput', false);
HL = [candidates{:}];
libraryCounts = cellfun(@(S) size(S, 2), library);
HQ = cellfun(@contourhist, queries(1:entryQueries), 'UniformOutput', false);
HQ = [HQ{:}];
queryCounts = cellfun(@(S) size(S, 2), queries(1:entryQueries));
settings = [0.1 8 NaN 0 1 0];
fprintf(['\nThe compiled entry: ringlibrary, %d queries against the same %d contours, ' ...
         'descriptors made beforehand\n'], entryQueries, K);
names = {'full rows', sprintf('%d nearest', k)};
entrySeconds = NaN(rounds, 2);
entryCpu = NaN(rounds, 2);
for r = 1:rounds
  fprintf('round %d, load average %s', r, fileread('/proc/loadavg'));
  for m = mod((0:1) + r - 1, 2) + 1
    started = tic;
    cpuStarted = cputime;
    if m == 1
      T = ringlibrary(HQ, queryCounts, HL, libraryCounts, settings);
    else
      [entryIdx, entryTotals] = ringlibrary(HQ, queryCounts, HL, libraryCounts, settings, k);
    end
    entrySeconds(r, m) = toc(started);
    entryCpu(r, m) = cputime - cpuStarted;
    fprintf('  %-12s %7.2f s  %.3f ms per pair (CPU %.3f ms)\n', names{m}, entrySeconds(r, m), ...
            1000 * entrySeconds(r, m) / (entryQueries * K), ...
            1000 * entryCpu(r, m) / (entryQueries * K));
  end
  [sorted, idx] = sort(T, 2);
  assert(isequal(entryIdx, idx(:, 1:min(k, K))) && isequal(entryTotals, sorted(:, 1:min(k, K))), ...
         'the compiled nearest shapes are not the sorted rows');
end
perPair = median(entrySeconds, 1) / (entryQueries * K);
cpuPerPair = median(entryCpu, 1) / (entryQueries * K);
fprintf('\n| run | median per pair | median CPU per pair |\n|---|---|---|\n');
for m = 1:2
  fprintf('| %s | %.3f ms | %.3f ms |\n', names{m}, 1000 * perPair(m), 1000 * cpuPerPair(m));
end
fprintf('\nthe k nearest: %.1fx faster than the full rows (CPU: %.1fx)\n', ...
        perPair(1) / perPair(2), cpuPerPair(1) / cpuPerPair(2));

end
