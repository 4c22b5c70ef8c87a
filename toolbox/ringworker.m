function out = ringworker(call, queries, workers)
%RINGWORKER  The entry that workers and servers call for RINGMATCHALL and RINGNEAREST.
%   rows = RINGWORKER(call, queries)
%   results = RINGWORKER(call, blocks, workers)
%
%   Not for direct use: RINGMATCHALL and RINGNEAREST hand their queries to
%   their workers (parcellfun's sessions, parfor's workers, an Octave
%   server's workers, or the lone worker of the plain loop) through this
%   one function, since a worker reaches only the functions on its path,
%   not the toolbox's private ones. A call is made of the descriptors and
%   options that every query of a run shares (the job: the queries'
%   descriptors, the library's or a part of it, the settings), which is
%   sent once per worker or server and read once, and of a block of
%   consecutive queries, which runs against the whole job's library in one
%   compiled call (RINGLIBRARY): the library's preparation in that call
%   serves the whole block.
%
%   Inputs:
%     call     struct, made by the run: caller ('ringmatchall' or
%              'ringnearest', whose rows the block gets), and either job
%              (the job itself) or jobFile (the name of a file holding it:
%              a full name, or a name on the path, as on a server; a worker
%              reads it once and keeps it until another run's job comes);
%              with catchErrors true, an error of the block comes back as
%              its value (a struct with the field ringmatchRowError: the
%              error's identifier and message), which the client raises
%              as it was.
%     queries  the indices of the block's queries in the job.
%     blocks   a cell array of blocks, run on a server across workers of
%              its own (parcellfun when workers > 1): results{b} is
%              RINGWORKER(call, blocks{b}).
%
%   Output: a struct whose fields hold a row per query of the block, as
%   the caller's outputs do (RINGMATCHALL: total, start, reversed,
%   mirrored, a column per library shape; RINGNEAREST: idx, total, start,
%   reversed, mirrored, a column per neighbour), queries (the block's
%   queries) and seconds (the time the block took, from which the run sizes
%   its next blocks).
%
%   Errors (identifier: raised when):
%     ringworker:jobMissing  the job file named by call cannot be found.
%   The rows' own errors are those of RINGLIBRARY.
%
%   Example:
%     t = 2*pi*(0:49)/50;
%     circle = [cos(t); sin(t)];
%     L = ringprepare({circle, 2*circle});
%     job = struct('HQ', L.H(:, 1:50), 'queryEnds', 50, 'HL', L.H, ...
%                  'libraryCounts', L.counts, 'settings', L.librarySettings);
%     row = ringworker(struct('caller', 'ringmatchall', 'job', job), 1);
%     row.total
%     % [0 0]: the circle against itself and against the same circle scaled
%
%   See also RINGMATCHALL, RINGNEAREST, RINGLIBRARY.

if nargin > 2
  % A server's share: its blocks across its own workers.
  if workers > 1 && numel(queries) > 1
    out = parcellfun(min(workers, numel(queries)), @(block) ringworker(call, block), queries, ...
                     'UniformOutput', false, 'VerboseLevel', 0);
  else
    out = cellfun(@(block) ringworker(call, block), queries, 'UniformOutput', false);
  end
  out = reshape(out, 1, []);
  return;
end
started = tic;
try
  job = callJob(call);
  if strcmp(call.caller, 'ringnearest')
    out = nearestRows(job, queries);
  else
    out = tableRows(job, queries);
  end
catch err
  if ~(isfield(call, 'catchErrors') && call.catchErrors)
    rethrow(err);
  end
  % On a server: netcellfun, given the error itself, would lose its
  % identifier, show it on stderr and close every connection.
  out = struct('ringmatchRowError', struct('identifier', err.identifier, ...
               'message', err.message));
  return;
end
out.queries = queries;
out.seconds = toc(started);
end

function job = callJob(call)
% The job of a call: with it, or from the file the run wrote once (a
% worker reads it once and keeps it for the run's later blocks).
persistent cachedName cachedJob
if isfield(call, 'job')
  job = call.job;
  return;
end
name = call.jobFile;
if ~isequal(name, cachedName)
  cachedJob = [];
  cachedName = [];
  file = name;
  if isempty(fileparts(name))
    file = file_in_loadpath(name);
  end
  if isempty(file)
    error('ringworker:jobMissing', 'ringworker: a worker cannot find the job file %s.', name);
  end
  loaded = load(file);
  cachedJob = loaded.job;
  cachedName = name;
end
job = cachedJob;
end

function out = tableRows(job, i)
% Queries i matched with every library shape in one compiled call, each
% pair on its own, so that the result does not depend on where it runs.
[HQ, counts] = queryBlock(job, i);
[total, start, reversed, mirrored] = ringlibrary(HQ, counts, job.HL, job.libraryCounts, ...
                                                 job.settings);
out = struct('total', total, 'start', start, 'reversed', reversed, 'mirrored', mirrored);
end

function out = nearestRows(job, i)
% The nearest library shapes of queries i in one compiled call, a row each;
% the library's indices counted from job.offset + 1 (a part of a library
% numbers its shapes as the whole library does).
k = min(job.k, numel(job.libraryCounts));
if k == 0
  % An empty library (or part): nothing to choose from.
  out = struct('idx', zeros(numel(i), 0), 'total', zeros(numel(i), 0), ...
                'start', zeros(numel(i), 0), 'reversed', false(numel(i), 0), ...
                'mirrored', false(numel(i), 0));
  return;
end
[HQ, counts] = queryBlock(job, i);
[idx, total, start, reversed, mirrored] = ringlibrary(HQ, counts, job.HL, job.libraryCounts, ...
                                                      job.settings, k);
if isfield(job, 'offset')
  idx = idx + job.offset;
end
out = struct('idx', idx, 'total', total, 'start', start, 'reversed', reversed, ...
              'mirrored', mirrored);
end

%!test
%! % A block of queries gives the rows of the table, and the k nearest of a
%! % part are numbered as in the whole library.
%! t = 2 * pi * (0:29) / 30;
%! shapes = {[cos(t); sin(t)], [2 * cos(t); sin(t)], [cos(t); 2 * sin(t) + cos(2 * t)]};
%! L = ringprepare (shapes);
%! T = ringmatchall (L, 'Workers', 1);
%! job = struct ('HQ', L.H(:, [1:30, 61:90, 121:150]), 'queryEnds', [30 60 90], 'HL', L.H, ...
%!               'libraryCounts', L.counts, 'settings', L.librarySettings);
%! rows = ringworker (struct ('caller', 'ringmatchall', 'job', job), [2 3]);
%! assert (isequal (rows.total, T(2:3, :)) && rows.seconds >= 0);
%! job.HL = L.H(:, 61:end);
%! job.libraryCounts = L.counts(2:3);
%! job.k = 5;
%! job.offset = 1;
%! rows = ringworker (struct ('caller', 'ringnearest', 'job', job), 1:3);
%! [sorted, order] = sort (T(:, 2:3), 2);
%! assert (isequal (rows.idx, order + 1) && isequal (rows.total, sorted));

%!test
%! % A row's error comes back as its value where it is asked to.
%! job = struct ('HQ', zeros (60, 3), 'queryEnds', 3, 'HL', zeros (59, 6), ...
%!               'libraryCounts', 3, 'settings', [0.1 8 NaN 0 1 0]);
%! out = ringworker (struct ('caller', 'ringmatchall', 'job', job, 'catchErrors', true), 1);
%! assert (strcmp (out.ringmatchRowError.identifier, 'ringlibrary:rowMismatch'));

%!error id=ringlibrary:rowMismatch ringworker (struct ('caller', 'ringmatchall', 'job', struct ('HQ', zeros (60, 3), 'queryEnds', 3, 'HL', zeros (59, 6), 'libraryCounts', 3, 'settings', [0.1 8 NaN 0 1 0])), 1)
%!error id=ringworker:jobMissing ringworker (struct ('caller', 'ringmatchall', 'jobFile', 'no_such_ringmatch_job.mat'), 1)
