function [T, info] = ringmatchall(shapes, varargin)
%RINGMATCHALL  Match every pair of a library of closed contours.
%   [T, info] = RINGMATCHALL(shapes)
%   [T, info] = RINGMATCHALL(shapes, 'Name', value, ...)
%
%   Matches every contour of shapes with every other, as RINGMATCH does,
%   and returns the K-by-K matrix of totals. The descriptors of each
%   contour (both directions, and its mirror image's) are computed once. The pairs run in parallel
%   where an engine is there: in MATLAB, parfor on the open pool (Parallel
%   Computing Toolbox; MATLAB Parallel Server carries the same code to a
%   cluster); in GNU Octave, parcellfun of the parallel package when it is
%   installed (Debian: octave-parallel; it is loaded if it is not); a plain
%   loop otherwise. Every pair is computed on its own, by the same code
%   whichever worker runs it, so T and info are the same, bit for bit, for
%   every number of workers.
%
%   Inputs:
%     shapes   cell array of K closed contours, each a 2-by-n real matrix
%              of n >= 3 points, as RINGMATCH takes them; n may differ.
%
%   Options (names in any case): RINGMATCH's options ('Penalty',
%   'SeedCount', 'SearchSpan', 'Cost', 'BothDirections', 'Mirror',
%   'RadialBins', 'AngleBins', 'RadialRange'), and
%     'Workers'    number of parallel workers; 1 runs the plain loop. The
%                  default is, in Octave, nproc() when the parallel package
%                  is installed and 1 otherwise; in MATLAB, the size of the
%                  open pool, or 1 when none is open (a pool is not opened
%                  for you: run parpool first). More workers than an engine
%                  can provide run serially, with a warning. Octave's
%                  workers are new sessions, which take a fraction of a
%                  second to start and to receive the descriptors: a small
%                  library is quicker with 1.
%     'Progress'   default true: a run that takes more than 5 seconds
%                  prints, about every 5 seconds, how many pairs are done
%                  and an estimate of the time left; a number of seconds
%                  in place of 5 (say 60 for a cluster's log); false or 0
%                  prints nothing. The first line comes once the run has
%                  taken 2/5 of that time.
%
%   Outputs:
%     T      K-by-K double: T(i, j) is the total of
%            RINGMATCH(shapes{i}, shapes{j}, ...); the diagonal holds each
%            contour matched with itself (0). T is not symmetric: the rows
%            of the alignment are the points of shapes{i}. Totals grow with
%            the point counts (see RINGMATCH), so the totals of a library
%            rank its shapes fairly only when every contour has the same
%            number of points: resample them to one count first
%            (RESAMPLECONTOUR). A library of mixed counts gives the
%            warning ringmatchall:mixedPointCounts.
%     info   struct with the fields
%              start     K-by-K: the point of shapes{j} matched with the
%                        first point of shapes{i} (NaN when unmatched);
%              reversed  K-by-K logical: shapes{j} (or its mirror image)
%                        won traversed the other way;
%              mirrored  K-by-K logical: the mirror image of shapes{j} won
%                        (only with Mirror);
%              workers   the number of workers used;
%              engine    'parfor', 'parcellfun' or 'serial'.
%
%   A run aligns K^2 pairs, shared among the workers: about 1 ms per pair
%   of 100-point contours on one core of the machine that docs/performance.md
%   describes. The parfor path is written to MATLAB's documented form but
%   has not been tested (the tests run in Octave).
%
%   Errors (identifier: raised when):
%     ringmatchall:invalidShapes   shapes is not a cell array.
%     ringmatchall:invalidContour  an element of shapes is not a 2-by-n
%                                  real matrix, holds NaN or Inf, or all
%                                  its points coincide.
%     ringmatchall:tooFewPoints    an element of shapes has fewer than 3
%                                  points.
%     ringmatchall:invalidOption   an unknown option name, a name without a
%                                  value, or a value out of its range.
%   Warnings (identifier: given when):
%     ringmatchall:noParallelEngine  more than one worker asked for where
%                                    no engine is installed; the pairs
%                                    then run serially.
%     ringmatchall:mixedPointCounts  the contours do not all have the same
%                                    number of points.
%
%   Example:
%     t = 2*pi*(0:49)/50;
%     circle = [cos(t); sin(t)];
%     star = (1 + 0.4*[cos(5*t); cos(5*t)]) .* circle;
%     shapes = {circle, star, 2*star(:, [11:50 1:10]), circle(:, end:-1:1)};
%     [T, info] = ringmatchall(shapes, 'Workers', 1);
%     [~, nearest] = min(T + diag(Inf(1, 4)), [], 2);
%     nearest'
%     % [4 3 2 1]: each star finds the other star, each circle the other one
%
%   See also RINGMATCH, CONTOURHIST, RESAMPLECONTOUR, RINGALIGN.

if isstruct(shapes) && isfield(shapes, 'ringmatchallRow')
  % The call parallel Octave workers make: parcellfun runs them in new
  % sessions, which reach only the functions on the path, not this file's.
  T = matchRow(varargin{1}, shapes.candidates, shapes.opts);
  return;
end
defaults = matchDefaults();
defaults.Workers = [];
defaults.Progress = true;
opts = parseOptions('ringmatchall', defaults, varargin);
requested = opts.Workers;
if ~isempty(requested) || ~isnumeric(requested)
  if ~isnumeric(requested) || ~isreal(requested) || ~isscalar(requested) ...
      || ~isfinite(requested) || requested < 1 || requested ~= round(requested)
    error('ringmatchall:invalidOption', ...
          'ringmatchall: Workers must be a positive whole number.');
  end
  requested = double(requested);
end
progress = opts.Progress;
if islogical(progress) && isscalar(progress)
  progress = 5 * double(progress);
elseif ~isnumeric(progress) || ~isreal(progress) || ~isscalar(progress) || ~(progress >= 0) ...
    || ~isfinite(progress)
  error('ringmatchall:invalidOption', ['ringmatchall: Progress must be true, false or ' ...
        'a number of seconds.']);
end
progress = double(progress);
opts = checkMatchOptions('ringmatchall', rmfield(opts, {'Workers', 'Progress'}));
if ~iscell(shapes)
  error('ringmatchall:invalidShapes', 'ringmatchall: shapes must be a cell array of contours.');
end

K = numel(shapes);
candidates = cell(1, K);
for k = 1:K
  S = checkContour('ringmatchall', shapes{k}, sprintf('shapes{%d}', k));
  candidates{k} = candidateDescriptors(S, opts);
end
warnMixedCounts('ringmatchall', shapes);
[engine, workers] = chooseEngine(requested, K);

% Rows of T in batches, so that progress can be shown between them: the
% first batch gives each worker one row, to time a row; later ones last
% about one progress interval each.
results = cell(1, K);
done = 0;
batch = K;
if progress > 0
  batch = min(K, workers);
end
started = tic;
lastShown = 0;
shown = false;
while done < K
  next = done + 1:min(K, done + batch);
  results(next) = matchRows(engine, workers, next, candidates, opts);
  done = next(end);
  if progress > 0
    elapsed = toc(started);
    perRow = elapsed / done;
    left = perRow * (K - done);
    if done < K && elapsed >= 0.4 * progress && elapsed + left > progress ...
        && (~shown || elapsed - lastShown >= 0.8 * progress)
      fprintf('ringmatchall: %d of %d pairs, %s elapsed, about %s left\n', done * K, K * K, ...
              formatTime(elapsed), formatTime(left));
      flushOutput();
      shown = true;
      lastShown = elapsed;
    end
    batch = workers * max(1, ceil(progress / max(perRow * workers, eps)));
  end
end
if shown
  fprintf('ringmatchall: %d pairs in %s\n', K * K, formatTime(toc(started)));
  flushOutput();
end

T = zeros(K, K);
start = zeros(K, K);
reversed = false(K, K);
mirrored = false(K, K);
for i = 1:K
  T(i, :) = results{i}(1, :);
  start(i, :) = results{i}(2, :);
  reversed(i, :) = results{i}(3, :) ~= 0;
  mirrored(i, :) = results{i}(4, :) ~= 0;
end
info = struct('start', start, 'reversed', reversed, 'mirrored', mirrored, 'workers', workers, ...
              'engine', engine);
end

function results = matchRows(engine, workers, wanted, candidates, opts)
% The rows given, each a 4-by-K matrix of totals, starts, directions and
% mirror flags.
results = cell(1, numel(wanted));
switch engine
  case 'parcellfun'
    % Each call sends the descriptors to every worker once.
    job = struct('ringmatchallRow', true, 'candidates', {candidates}, 'opts', opts);
    results = parcellfun(workers, @(i) ringmatchall(job, i), num2cell(wanted), ...
                         'UniformOutput', false, 'VerboseLevel', 0);
  case 'parfor'
    parfor (r = 1:numel(wanted), workers)
      results{r} = matchRow(wanted(r), candidates, opts);
    end
  otherwise
    for r = 1:numel(wanted)
      results{r} = matchRow(wanted(r), candidates, opts);
    end
end
end

function row = matchRow(i, candidates, opts)
% Contour i matched with every contour: one pair at a time, each on its
% own, so that the result does not depend on where it runs.
K = numel(candidates);
row = zeros(4, K);
for j = 1:K
  [~, total, pair] = alignDescriptors(candidates{i}{1}, candidates{j}, opts);
  row(:, j) = [total; pair.start; pair.reversed; pair.mirrored];
end
end

function [engine, workers] = chooseEngine(requested, K)
% The parallel engine this host has, and the number of workers.
onOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if onOctave
  available = haveParcellfun();
  if available
    engineName = 'parcellfun';
    defaultWorkers = nproc();
  else
    engineName = '';
    defaultWorkers = 1;
  end
else
  available = ~isempty(which('gcp'));
  engineName = 'parfor';
  defaultWorkers = 1;
  if available
    pool = gcp('nocreate');
    if ~isempty(pool)
      defaultWorkers = pool.NumWorkers;
    end
  end
end
workers = requested;
if isempty(workers)
  workers = defaultWorkers;
end
if workers > 1 && ~available
  warning('ringmatchall:noParallelEngine', ['ringmatchall: no parallel engine is installed ' ...
          '(Octave: the parallel package; MATLAB: Parallel Computing Toolbox); ' ...
          'the pairs run serially.']);
  workers = 1;
end
% More workers than rows would wait.
workers = max(1, min(workers, K));
engine = 'serial';
if workers > 1
  engine = engineName;
end
end

function ok = haveParcellfun()
% Octave's parallel package: loaded, or installed and then loaded.
ok = exist('parcellfun') == 2; %#ok<EXIST>
if ~ok
  try
    if ~isempty(pkg('list', 'parallel'))
      pkg('load', 'parallel');
      ok = exist('parcellfun') == 2; %#ok<EXIST>
    end
  catch
    ok = false;
  end
end
end

function text = formatTime(seconds)
% m:ss, or h:mm:ss from an hour on.
seconds = round(seconds);
if seconds >= 3600
  text = sprintf('%d:%02d:%02d', floor(seconds / 3600), floor(mod(seconds, 3600) / 60), ...
                 mod(seconds, 60));
else
  text = sprintf('%d:%02d', floor(seconds / 60), mod(seconds, 60));
end
end

function flushOutput()
% Octave buffers its output when it is not a terminal; MATLAB does not.
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
end
end

%!shared shapes
%! % Three classes (a lopsided outline, a star, an ellipse), each twice:
%! % the second copy turned, scaled, resampled, started elsewhere, and the
%! % star's copy traversed the other way.
%! at = @(n, s) 2 * pi * mod ((0:n - 1) / n + s, 1);
%! blob = @(t) (1 + 0.25 * cos (3 * t) + 0.15 * sin (2 * t + 0.4)) .* [cos(t); sin(t)];
%! star = @(t) (1 + 0.3 * cos (5 * t)) .* [cos(t); sin(t)];
%! ellipse = @(t) [2 * cos(t); sin(t)];
%! turn = [cos(2), -sin(2); sin(2), cos(2)];
%! shapes = {blob(at (60, 0)), 3 * turn * blob(at (50, 0.3)), star(at (60, 0)), ...
%!           fliplr(0.5 * turn * star(at (55, 0.6))), ellipse(at (60, 0)), turn * ellipse(at (45, 0.2))};

%!test
%! % Each contour's nearest other is its copy; the table is ringmatch's, and
%! % the reversed star is found as such.
%! warning ('off', 'ringmatchall:mixedPointCounts', 'local');
%! [T, info] = ringmatchall (shapes, 'Workers', 1);
%! assert (isequal (size (T), [6 6]) && strcmp (info.engine, 'serial') && info.workers == 1);
%! assert (all (diag (T) == 0) && all (diag (info.start) == 1));
%! [~, nearest] = min (T + diag (Inf (1, 6)), [], 2);
%! assert (nearest', [2 1 4 3 6 5]);
%! [~, total, pair] = ringmatch (shapes{3}, shapes{4});
%! assert (T(3, 4) == total && info.start(3, 4) == pair.start && info.reversed(3, 4));
%! [T1, info1] = ringmatchall (shapes, 'Workers', 1, 'BothDirections', false, 'Progress', false);
%! assert (T1(3, 4) > 2 * T(3, 4) && ! any (info1.reversed(:)));

%!test
%! % With Mirror every pair is ringmatch's with Mirror, and a mirrored copy
%! % is found as such.
%! warning ('off', 'ringmatchall:mixedPointCounts', 'local');
%! library = [shapes(1:2), {[-shapes{2}(1, :); shapes{2}(2, :)]}];
%! [T, info] = ringmatchall (library, 'Workers', 1, 'Mirror', true);
%! for i = 1:3
%!   for j = 1:3
%!     [~, total, pair] = ringmatch (library{i}, library{j}, 'Mirror', true);
%!     assert (T(i, j) == total && info.start(i, j) == pair.start);
%!     assert (info.reversed(i, j) == pair.reversed && info.mirrored(i, j) == pair.mirrored);
%!   end
%! end
%! assert (info.mirrored, logical ([0 0 1; 0 0 1; 1 1 0]));

%!test
%! % An empty library, and a library of one.
%! assert (size (ringmatchall ({}, 'Workers', 1)), [0 0]);
%! assert (ringmatchall ({[0 1 0; 0 0 1]}, 'Workers', 1), 0);

%!test
%! % Mixed point counts warn once the contours are checked; one count does
%! % not.
%! lastwarn ('');
%! ringmatchall ({[0 1 0; 0 0 1], 2 * [0 1 0; 0 0 1]}, 'Workers', 1);
%! assert (isempty (lastwarn ()));
%!warning <from 3 to 4 points> ringmatchall ({[0 1 0; 0 0 1], [0 1 1 0; 0 0 1 1]}, 'Workers', 1);
%!warning id=ringmatchall:mixedPointCounts ringmatchall ({rand(2, 4), rand(2, 3), rand(2, 4)}, 'Workers', 1);

%!error id=ringmatchall:invalidShapes ringmatchall (rand (2, 5))
%!error <shapes\{2\}> ringmatchall ({rand(2, 5), rand(3, 5)})
%!error id=ringmatchall:invalidContour ringmatchall ({rand(2, 5), [rand(2, 4), [1; NaN]]})
%!error id=ringmatchall:tooFewPoints ringmatchall ({rand(2, 5), rand(2, 2)})
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Workers', 0)
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Progress', 'yes')
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Progress', -1)
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Penalty', NaN)
