function descriptor_timing(dataFolder, setIndices, cacheFile)
%DESCRIPTOR_TIMING  The compiled descriptors and the .m definition, side by side.
%   descriptor_timing(dataFolder, setIndices, cacheFile) times, on the contours of
%   SHARED_CONTOURS(dataFolder) (100 points each), two things for each
%   option set of tests/octave/descriptor_option_sets.m (or those of
%   setIndices):
%   - one contour: the .m definition (tests/octave/reference_contourhist.m,
%     the toolbox's former code, given checked options) against
%     RINGDESCRIBE on the same contour, each contour timed by both in turn
%     (the order alternating), median per contour and ratio;
%   - a library, as RINGNEAREST and RINGMATCHALL describe one (each contour
%     and its reverse): the former .m loop (each contour checked, then both
%     forms by the definition) against the compiled path (the cell's
%     contours in one RINGDESCRIBE call), on all contours at once (the
%     first 50 where the bins pass 1000, whose descriptors would take
%     gigabytes), best of three, per contour.
%   Both must give the same bits (checked on every call). Prints a table;
%   docs/performance.md holds its figures. With cacheFile, the contours are
%   read from it when it exists and written to it otherwise. dataFolder may
%   also be a cell array of contours, timed in its place.
%
%   octave-cli --eval "addpath('build/octave', 'bench/toolbox', 'tests/octave'); descriptor_timing('../shared/data')"
%   octave-cli --eval "addpath('build/octave', 'bench/toolbox', 'tests/octave', 'examples'); descriptor_timing(library_shapes(20, 20))"
sets = descriptor_option_sets();
if nargin < 2 || isempty(setIndices)
  setIndices = 1:numel(sets);
end
if iscell(dataFolder)
  shapes = dataFolder;  % the contours themselves (e.g. examples/library_shapes.m)
elseif nargin >= 3
  shapes = shared_contours(dataFolder, [], cacheFile);
else
  shapes = shared_contours(dataFolder);
end
if isempty(shapes)
  fprintf('descriptor_timing: no contours under %s: nothing timed\n', dataFolder);
  return;
end
K = numel(shapes);
counts = cellfun(@(S) size(S, 2), shapes);
fprintf('%d contours of %d points; load average %s', K, median(counts), fileread('/proc/loadavg'));
fprintf('%-44s %11s %11s %7s | %11s %11s %7s\n', 'option set', 'one .m', 'compiled', 'ratio', ...
        'library .m', 'compiled', 'ratio');
for s = setIndices
  opts = sets{s};
  settings = [opts.RadialBins, opts.AngleBins, opts.RadialRange, strcmp(opts.Distance, 'inner'), ...
              opts.SoftBins];
  % One contour at a time.
  times = zeros(K, 2);
  for k = 1:K
    S = shapes{k};
    for m = circshift(1:2, [0, mod(k, 2)])
      started = tic;
      if m == 1
        H = reference_contourhist(S, opts);
      else
        G = ringdescribe(S, counts(k), [settings 0 0]);
      end
      times(k, m) = toc(started);
    end
    assert(isequal(H, G), 'set %d, contour %d: the descriptors differ', s, k);
  end
  one = median(times);
  % A library, both directions.
  library = Inf(1, 2);
  members = 1:K;
  if opts.RadialBins * opts.AngleBins > 1000
    members = 1:min(K, 50);
  end
  for round = 1:3
    for m = circshift(1:2, [0, round])
      started = tic;
      if m == 1
        blocks = cell(1, numel(members));
        for k = members
          S = shapes{k};
          if ~isnumeric(S) || ~isreal(S) || size(S, 1) ~= 2 || ~all(isfinite(S(:)))
            error('descriptor_timing: contour %d is not a checked contour', k);
          end
          blocks{k} = [reference_contourhist(S, opts), reference_contourhist(S(:, end:-1:1), opts)];
        end
        HL = [blocks{:}];
      else
        GL = ringdescribe([shapes{members}], counts(members), [settings 1 0]);
      end
      library(m) = min(library(m), toc(started) / numel(members));
    end
  end
  assert(isequal(HL, GL), 'set %d: the library descriptors differ', s);
  name = sprintf('%s%s %dx%d [%g %g]', opts.Distance, ifelse(opts.SoftBins, ' soft', ''), ...
                 opts.RadialBins, opts.AngleBins, opts.RadialRange);
  fprintf('%-44s %8.3f ms %8.3f ms %6.1fx | %8.3f ms %8.3f ms %6.1fx\n', name, 1e3 * one, ...
          one(1) / one(2), 1e3 * library, library(1) / library(2));
end
end

function value = ifelse(condition, yes, no)
if condition
  value = yes;
else
  value = no;
end
end
