function ringmatchall_workers(rounds, workerCounts, shapeCount, pointCount, generator)
%RINGMATCHALL_WORKERS  Time ringmatchall on a library for several worker counts.
%   ringmatchall_workers(rounds, workerCounts, shapeCount, pointCount, generator),
%   by default 5 rounds of 1, 2, 4 and 8 workers over 200 shapes of 100
%   points of examples/lopsided_outlines.m; generator 'library' takes
%   examples/library_shapes.m's contours (classes of 20) instead.
%   Every round runs each worker count once, in an order that moves from
%   round to round, so that the counts share the machine's load; it prints every run, the load
%   average before each round, and the medians. The tables of every run
%   must be equal, bit for bit.
%
%   octave-cli --eval "addpath('build/octave', 'bench/toolbox', 'examples'); ringmatchall_workers"
%   octave-cli --eval "addpath('build/octave', 'bench/toolbox', 'examples'); ringmatchall_workers(1, [1 10], 1400, 100, 'library')"
%
%   The efficiency of w workers is the time of one over w times theirs, of
%   the medians.

if nargin < 1
  rounds = 5;
end
if nargin < 2
  workerCounts = [1 2 4 8];
end
if nargin < 3
  shapeCount = 200;
end
if nargin < 4
  pointCount = 100;
end
if nargin < 5
  generator = 'lopsided';
end
if strcmp(generator, 'library')
  shapes = library_shapes(ceil(shapeCount / 20), 20, pointCount);
  shapes = shapes(1:shapeCount);
else
  shapes = lopsided_outlines(repmat(pointCount, 1, shapeCount), 2 + mod(1:shapeCount, 5));
end

fprintf('ringmatchall, %d shapes of %d points (%d pairs, %s), default options\n', shapeCount, ...
        pointCount, shapeCount ^ 2, generator);
seconds = NaN(rounds, numel(workerCounts));
reference = [];
for r = 1:rounds
  load = fileread('/proc/loadavg');
  % Each count takes every place in the order over the rounds.
  order = mod((0:numel(workerCounts) - 1) + r - 1, numel(workerCounts)) + 1;
  fprintf('round %d, load average %s', r, load);
  for c = order
    started = tic;
    evalc('[T, info] = ringmatchall(shapes, ''Workers'', workerCounts(c));');
    seconds(r, c) = toc(started);
    fprintf('  %d workers (%s): %.2f s, load average then %s', workerCounts(c), info.engine, ...
            seconds(r, c), fileread('/proc/loadavg'));
    if isempty(reference)
      reference = struct('T', T, 'start', info.start, 'reversed', info.reversed);
    else
      assert(isequal(T, reference.T) && isequaln(info.start, reference.start) ...
             && isequal(info.reversed, reference.reversed), 'the tables differ');
    end
  end
end
fprintf('load average at the end %s', fileread('/proc/loadavg'));

medians = median(seconds, 1);
% Speed-ups and efficiencies are against the fewest workers.
[~, least] = min(workerCounts);
fprintf(['\n| workers | median | fastest | slowest | speed-up (medians) | efficiency | ' ...
         'pairs per second |\n']);
fprintf('|---|---|---|---|---|---|---|\n');
for c = 1:numel(workerCounts)
  fprintf('| %d | %.2f s | %.2f s | %.2f s | %.2fx | %.0f%% | %.0f |\n', workerCounts(c), ...
          medians(c), min(seconds(:, c)), max(seconds(:, c)), medians(least) / medians(c), ...
          100 * medians(least) / (medians(c) * workerCounts(c) / workerCounts(least)), ...
          shapeCount ^ 2 / medians(c));
end
fprintf('\nEvery run gave the same tables, bit for bit.\n');
end
