function [table, engine] = libraryTable(caller, names, shapes, k, args)
% What ringnearest and ringmatchall share: their options, the shapes
% checked (or the prepared libraries), the descriptors, the mixed-count
% warning, the engine and the rows of the table.
%   caller  'ringnearest' (each query's k nearest) or 'ringmatchall' (the
%           whole table): the name in errors and warnings, and the public
%           function whose rows the workers compute (runRows, ringworker).
%   names   the names of the shape arguments as the help calls them:
%           {'queries', 'library'}, or {'shapes'} for every pair of one
%           library (the queries are its shapes as they run).
%   shapes  those arguments, in a cell array: cell arrays of contours or
%           prepared libraries (ringprepare).
%   k       ringnearest's k (unused for ringmatchall).
%   args    the name-value options.
% table holds the fields of the caller's form (runRows) and engine is
% chooseEngine's. The options of a prepared library among the shapes are
% the defaults (so that a call with L takes L's own), the engine's besides.
oneSided = numel(shapes) == 1;
queries = shapes{1};
library = shapes{end};
% A prepared library brings its own options: the defaults, which options
% given must equal (checkPrepared).
opts = preparedDefaults(library, queries);
engineOptions = optionDefaults('engine');
for name = fieldnames(engineOptions)'
  opts.(name{1}) = engineOptions.(name{1});
end
[opts, given] = parseOptions(caller, opts, args);
opts = checkOptions(caller, opts, given);
run = struct('Workers', opts.Workers, 'Progress', opts.Progress, 'Cluster', {opts.Cluster}, ...
             'ClusterFiles', opts.ClusterFiles, 'SplitLibrary', opts.SplitLibrary);
opts = rmfield(opts, fieldnames(run));
if ~isempty(run.Cluster) && ~isempty(run.Workers)
  error([caller ':invalidOption'], ['%s: Workers and Cluster exclude each other; each ' ...
        'server runs as many workers as network_set(connections, ''nlocaljobs'', n) says, ' ...
        'or one per core.'], caller);
end
if run.SplitLibrary && isempty(run.Cluster)
  error([caller ':invalidOption'], ['%s: SplitLibrary cuts the library among the servers ' ...
        'of Cluster: give Cluster too.'], caller);
end
for s = 1:numel(shapes)
  if ~(iscell(shapes{s}) || isPrepared(shapes{s}))
    error([caller ':invalidShapes'], ['%s: %s must be a cell array of contours or a ' ...
          'prepared library (ringprepare).'], caller, names{s});
  end
end
nearest = strcmp(caller, 'ringnearest');
if nearest && (~isnumeric(k) || ~isreal(k) || ~isscalar(k) || ~(k >= 1) ...
               || (isfinite(k) && k ~= round(k)))
  error([caller ':invalidK'], '%s: k must be a whole number of at least 1, or Inf.', caller);
end

if isPrepared(library) && oneSided
  [HL, libraryCounts, HQ] = checkPrepared(caller, library, opts);
elseif isPrepared(library)
  [HL, libraryCounts] = checkPrepared(caller, library, opts);
end
if ~oneSided && isPrepared(queries)
  [~, queryCounts, HQ] = checkPrepared(caller, queries, opts);
end
Q = shapeCount(queries);
K = shapeCount(library);
if nearest
  form = struct('columns', min(double(k), K), 'classes', struct('idx', 'double', 'total', ...
                'double', 'start', 'double', 'reversed', 'logical', 'mirrored', 'logical'), ...
                'unit', 'queries', 'perRow', 1, 'rowsPerCall', true);
else
  form = struct('columns', K, 'classes', struct('total', 'double', 'start', 'double', ...
                'reversed', 'logical', 'mirrored', 'logical'), 'unit', 'pairs', 'perRow', K, ...
                'rowsPerCall', true);
end
checkTableSize(caller, Q, form.columns, form.classes);
% Every shape is described once, unless prepared already: the library with
% the candidates ringmatch tries, the queries as they run.
if oneSided
  if iscell(library)
    [HL, libraryCounts, HQ] = describeShapes(caller, library, names{1}, opts, true);
  end
  queryCounts = libraryCounts;
  warnMixedCounts(caller, libraryCounts);
else
  if iscell(queries)
    [HQ, queryCounts] = describeShapes(caller, queries, names{1}, opts, false);
  end
  if iscell(library)
    [HL, libraryCounts] = describeShapes(caller, library, names{2}, opts, true);
  end
  warnMixedCounts(caller, [reshape(queryCounts, 1, []), reshape(libraryCounts, 1, [])]);
end
engine = chooseEngine(caller, run, Q);
job = struct('HQ', HQ, 'queryEnds', cumsum(queryCounts), 'HL', HL, ...
             'libraryCounts', libraryCounts, 'settings', librarySettings(opts));
if nearest
  job.k = form.columns;
end
table = runRows(engine, job, 1:Q, form);
end

function opts = preparedDefaults(varargin)
% ringmatch's options as defaults for a call with the shape arguments
% given: those of the first prepared library among them, else the
% function's own. A library whose options are not of that form is left to
% checkPrepared to refuse.
opts = optionDefaults('match');
for k = 1:nargin
  L = varargin{k};
  if isPrepared(L) && isfield(L, 'options') && isstruct(L.options) && isscalar(L.options) ...
      && isequal(fieldnames(L.options), fieldnames(opts))
    opts = L.options;
    return;
  end
end
end
