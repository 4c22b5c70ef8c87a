function table = runRows(engine, job, rowIndices, form)
% Runs the rows of a table on the engine that chooseEngine chose, and
% returns them stacked: table.(name)(r, :) is field name of row rowIndices(r).
%   engine  from chooseEngine; engine.caller is the public function whose
%           rows the workers compute, through the worker entry ringworker
%           (which returns, for a block of consecutive rows, a struct whose
%           fields hold the block's rows of form.columns values, and the
%           block's seconds).
%   job     the data every row shares (descriptors, options), sent to each
%           worker or server once; with engine.split, each server gets a
%           part of the library (splitLibrary) and the parts' rows are
%           joined here (runParts, mergeNearest).
%   rowIndices  the rows.
%   form    struct: columns (the length of a row), classes (struct: each
%           field's class), unit (what the progress lines count, say
%           'pairs') and perRow (how many of them a row holds).
% The workers get blocks of consecutive rows, each block one compiled call
% against the whole library (whose preparation in that call the block's
% rows share) of about taskSeconds: a first round of one row per worker
% times a row, then each batch is cut into blocks that shrink towards its
% end (never below one row), so that the workers finish a batch together.
% The table is allocated before any row runs: a table that does not fit
% raises caller:outOfMemory first. The plain loop and parcellfun show
% progress (form.unit done, the time left, the workers) as blocks come
% back, parcellfun's rows all in one batch (but for their memory); the
% servers and parfor between batches of about the progress interval. An
% error or Ctrl-C part way returns nothing (the caller's outputs stay
% unassigned) and removes the run's files, here and on the servers. A
% server lost during the run (its process or a worker of it ended, its
% machine or network gone) raises caller:lostServer; an error of a row on
% a server is raised here as the row raised it.
caller = engine.caller;
% The table is allocated where it is filled (runBlocks, runParts): handed
% to another function, its first change would copy it.
% A name of this run's own, drawn without touching the random numbers.
[~, id] = fileparts(tempname());
call = struct('caller', caller, 'job', {job});
switch engine.name
  case 'parcellfun'
    % The workers read the job once from a file, not with every batch.
    folder = tempname();
    mkdir(folder);
    cleaner = onCleanup(@() removeFolder(folder));
    saveJob(fullfile(folder, 'job.mat'), job);
    call = struct('caller', caller, 'jobFile', fullfile(folder, 'job.mat'));
  case 'netcellfun'
    jobName = ['ringmatchjob_' id '.mat'];
    cleaner = onCleanup(@() leaveServers(engine.connections, id));
    call = struct('caller', caller, 'jobFile', jobName, 'catchErrors', true);
    if engine.split
      [jobs, parts] = splitLibrary(job, engine.servers);
      reachServers(engine, jobs, id, jobName);
      table = runParts(engine, call, rowIndices, form, parts);
      return;
    end
    reachServers(engine, repmat({job}, 1, engine.servers), id, jobName);
end
table = runBlocks(engine, call, rowIndices, form);
end

function seconds = taskSeconds()
% How long a block of rows should take on a worker: long enough that a
% compiled call's preparation of the library and a round trip to the
% worker are a small share of it, short enough that the workers stay
% balanced and Ctrl-C is seen soon (between blocks of the plain loop).
seconds = 1.5;
end

function table = runBlocks(engine, call, rowIndices, form)
% Every row on every worker against the whole library: one row per worker
% first, whose time sizes the blocks of the others.
names = fieldnames(form.classes)';
count = numel(rowIndices);
table = allocateTable(engine.caller, count, form.columns, form.classes);
if count == 0
  return;
end
meter = progressMeter(engine, count * form.perRow, form.unit);
% The rows are put in here, not in a function of their own, which would
% copy the whole table for every block.
next = 1:min(count, engine.workers);
blocks = num2cell(rowIndices(next));
done = 0;
busy = 0;
while true
  [results, meter] = runBatch(engine, call, blocks, meter, done * form.perRow, form.perRow);
  for b = 1:numel(results)
    [~, places] = ismember(results{b}.queries, rowIndices);
    for name = names
      table.(name{1})(places, :) = fieldValue(results{b}, name{1}, form.classes);
    end
    busy = busy + results{b}.seconds;
  end
  done = next(end);
  meter = showProgress(meter, done * form.perRow);
  if done >= count
    break;
  end
  rowSeconds = busy / done;
  switch engine.name
    case {'serial', 'parcellfun'}
      % These show progress as each block comes back: the rest goes out at
      % once, but for the blocks' memory (parcellfun holds them until the
      % last is back), kept to about 256 MB.
      bytes = sum(cellfun(@(c) bytesOf(c), struct2cell(form.classes))) * form.columns;
      batch = max(engine.workers, floor(256e6 / max(bytes, 1)));
    otherwise
      % Progress between batches of about its interval.
      batch = count - done;
      if engine.progress > 0
        batch = engine.workers * max(1, ceil(engine.progress / max(rowSeconds, eps)));
      end
  end
  next = done + 1:min(count, done + batch);
  blocks = cutBlocks(rowIndices(next), engine.workers, rowSeconds);
end
endProgress(meter);
end

function bytes = bytesOf(className)
bytes = 8;
if any(strcmp(className, {'logical', 'int8', 'uint8', 'char'}))
  bytes = 1;
end
end

function blocks = cutBlocks(wanted, workers, rowSeconds)
% The rows wanted cut into consecutive blocks of about taskSeconds each, the last
% ones smaller (a share of what is left, at least one row), so that the
% workers, which take the blocks in turn, end the batch close together.
most = max(1, floor(taskSeconds() / max(rowSeconds, eps)));
sizes = zeros(1, numel(wanted));
count = 0;
left = numel(wanted);
while left > 0
  count = count + 1;
  sizes(count) = max(1, min(most, ceil(left / (2 * workers))));
  left = left - sizes(count);
end
blocks = mat2cell(reshape(wanted, 1, []), 1, sizes(1:count));
end

function value = fieldValue(result, name, classes)
% A field of a block's rows in its class.
value = result.(name);
if strcmp(classes.(name), 'logical')
  value = value ~= 0;
else
  value = cast(value, classes.(name));
end
end

function [results, meter] = runBatch(engine, call, blocks, meter, doneBefore, perRow)
% The blocks given (each a vector of rows), each the struct that ringworker
% returns for it, in any order; the plain loop and parcellfun show
% progress as blocks come back (doneBefore units were done before them).
results = cell(1, numel(blocks));
switch engine.name
  case 'parcellfun'
    % parcellfun applies CumFunc here, on the client, to each result as it
    % arrives: it gathers the blocks (which come back in any order, their
    % rows with them) and shows the progress, so that one call keeps every
    % worker busy to the end, with no wait between batches.
    joined = parcellfun(engine.workers, @(block) ringworker(call, block), blocks, ...
                        'UniformOutput', false, 'VerboseLevel', 0, ...
                        'CumFunc', @(a, b) joinBlocks(a, b, meter, doneBefore, perRow));
    joined = joinedBlocks(joined{1}, meter);
    results = joined.blocks;
    meter = joined.meter;
  case 'netcellfun'
    % netcellfun hands each server ChunkSize blocks per worker at a time,
    % a round trip each; a chunk makes about two per batch, leaving room
    % to balance between servers.
    chunk = max(1, ceil(numel(blocks) / (2 * engine.workers)));
    % A block's own error comes back as a value (ringworker, on the
    % server), so that whatever netcellfun raises is the cluster's
    % failure: it then closes every connection. What the parallel package
    % prints meanwhile (a lost server gives lines of it on stderr, from its
    % compiled code) is held in a file, and shown only when the rows came
    % back.
    held = holdStderr();
    cleaner = onCleanup(@() releaseStderr(held));
    try
      results = netcellfun(engine.connections, @(block) ringworker(call, block), blocks, ...
                           'UniformOutput', false, 'VerboseLevel', 0, 'ChunkSize', chunk);
    catch err
      % The package's lines may name the server that its error does not.
      raiseLostServer(engine.caller, err.message, ...
                      lostServerName(engine, [err.message, ' ', heldText(held)]));
    end
    printed = heldText(held);
    clear cleaner;
    if ~isempty(printed)
      fprintf(2, '%s', printed);
    end
    raiseRowErrors(results);
  case 'parfor'
    parfor (b = 1:numel(blocks), engine.workers)
      results{b} = ringworker(call, blocks{b});
    end
  otherwise
    % A Ctrl-C is seen between blocks.
    done = doneBefore;
    for b = 1:numel(blocks)
      results{b} = ringworker(call, blocks{b});
      done = done + numel(blocks{b}) * perRow;
      meter = showProgress(meter, done);
    end
end
results = reshape(results, 1, []);
end

function joined = joinBlocks(a, b, meter, doneBefore, perRow)
% parcellfun's CumFunc: block b joined to those gathered in a (the first
% block on its own), and a progress line when one is due.
joined = joinedBlocks(a, meter);
joined.blocks{numel(joined.blocks) + 1} = b;
joined.rows = joined.rows + numel(b.queries);
joined.meter = showProgress(joined.meter, doneBefore + joined.rows * perRow);
end

function joined = joinedBlocks(a, meter)
% What joinBlocks gathers: the blocks, their rows, the progress meter.
if isfield(a, 'blocks')
  joined = a;
else
  joined = struct('blocks', {{a}}, 'rows', numel(a.queries), 'meter', meter);
end
end

function raiseRowErrors(results)
% A row's error that came back from a server as its value, raised as the
% row raised it.
for r = 1:numel(results)
  if isstruct(results{r}) && isfield(results{r}, 'ringmatchRowError')
    failure = results{r}.ringmatchRowError;
    if isempty(failure.identifier)
      error('%s', failure.message);
    end
    error(failure.identifier, '%s', failure.message);
  end
end
end

function [jobs, parts] = splitLibrary(job, count)
% The job cut into count parts of the library, one per server: consecutive
% shapes, about the same number of descriptor columns each (so that each
% server's workers hold about the same memory; a part may be empty when
% there are fewer shapes than servers). parts(s).shapes are part s's
% shapes in the whole library; its job numbers them from offset + 1.
counts = reshape(job.libraryCounts, 1, []);
candidates = 0;
if ~isempty(counts)
  candidates = size(job.HL, 2) / sum(counts);
end
ends = cumsum(counts);
bounds = zeros(1, count + 1);
for s = 1:count - 1
  bounds(s + 1) = max(bounds(s), nnz(ends <= sum(counts) * s / count));
end
bounds(end) = numel(counts);
edges = candidates * [0, ends];
jobs = cell(1, count);
parts = struct('shapes', cell(1, count));
for s = 1:count
  part = job;
  part.libraryCounts = counts(bounds(s) + 1:bounds(s + 1));
  part.HL = job.HL(:, edges(bounds(s) + 1) + 1:edges(bounds(s + 1) + 1));
  part.offset = bounds(s);
  jobs{s} = part;
  parts(s).shapes = bounds(s) + 1:bounds(s + 1);
end
end

function table = runParts(engine, call, rowIndices, form, parts)
% Every row on every server against the part of the library that server
% holds: each server takes the rows in turn, in calls of blocks run
% across its own workers (ringworker's server form); ringmatchall's parts
% are the table's columns, ringnearest's are merged at the end
% (mergeNearest). Calls go out with rfeval and come back
% through select_sockets and precv, as netcellfun's own scheduler does;
% any failure of theirs closes every connection, as netcellfun's does.
caller = engine.caller;
names = fieldnames(form.classes)';
[connections, ~] = serverConnections(engine.connections);
info = network_get_info(engine.connections);
network = engine.connections(~[info.local_machine]);
info = info(~[info.local_machine]);
perServer = [info.nlocaljobs];
perServer(perServer == 0) = [info(perServer == 0).nproc];
servers = numel(connections);
count = numel(rowIndices);
% ringmatchall's parts are the table's columns, put in as they come;
% ringnearest's k nearest of each part are merged at the end.
nearest = strcmp(caller, 'ringnearest');
table = allocateTable(caller, count, form.columns, form.classes);
partTables = cell(1, servers);
if nearest
  for s = 1:servers
    partTables{s} = allocateTable(caller, count, min(form.columns, numel(parts(s).shapes)), ...
                                  form.classes);
  end
end
done = zeros(1, servers);           % rows given back by each server
sent = zeros(1, servers);           % rows handed to each server
active = arrayfun(@(p) ~isempty(p.shapes), parts);
done(~active) = count;
sent(~active) = count;
busy = zeros(1, servers);           % the workers' seconds, per server
pending = cell(1, servers);         % the blocks each server is running
failure = [];                       % the first row error that came back
meter = progressMeter(engine, count * form.perRow, form.unit);
% A handle (containers.Map), so that the cleanup sees the run's end.
state = containers.Map({'finished'}, {false});
closer = onCleanup(@() closeUnlessFinished(engine.connections, state));
held = holdStderr();
release = onCleanup(@() releaseStderr(held));
try
  while any(~cellfun('isempty', pending)) || (isempty(failure) && any(sent < count))
    for s = find(sent < count & cellfun('isempty', pending) & isempty(failure))
      if sent(s) == 0
        next = 1:min(count, perServer(s));
        blocks = num2cell(next);
      else
        rowSeconds = busy(s) / done(s);
        batch = perServer(s) * max(1, ceil(max(engine.progress, 4 * taskSeconds()) ...
                                          / max(rowSeconds, eps)));
        next = sent(s) + 1:min(count, sent(s) + batch);
        blocks = cutBlocks(next, perServer(s), rowSeconds);
      end
      rfeval(@ringworker, call, cellfun(@(b) rowIndices(b), blocks, 'UniformOutput', false), ...
             perServer(s), 1, [], connections{s});
      pending{s} = blocks;
      sent(s) = next(end);
    end
    for s = reshape(select_sockets(network, -1), 1, [])
      results = precv(connections{s});
      results = results{1};
      blocks = pending{s};
      pending{s} = {};
      errors = cellfun(@(r) isfield(r, 'ringmatchRowError'), results);
      if any(errors)
        % The other servers' calls are collected before the error is
        % raised, so that the connections stay usable.
        if isempty(failure)
          failure = results(find(errors, 1));
        end
        continue;
      end
      for b = 1:numel(blocks)
        for name = names
          if nearest
            partTables{s}.(name{1})(blocks{b}, :) = fieldValue(results{b}, name{1}, form.classes);
          else
            table.(name{1})(blocks{b}, parts(s).shapes) = fieldValue(results{b}, name{1}, ...
                                                                     form.classes);
          end
        end
        busy(s) = busy(s) + results{b}.seconds;
      end
      done(s) = blocks{end}(end);
    end
    if isempty(failure)
      meter = showProgress(meter, floor(mean(done(active))) * form.perRow);
    end
  end
catch err
  % rfeval, select_sockets or precv failed: a server or its connection is
  % gone.
  sclose(engine.connections);
  state('finished') = true;
  raiseLostServer(caller, err.message, lostServerName(engine, [err.message, ' ', heldText(held)]));
end
state('finished') = true;
printed = heldText(held);
clear release;
if ~isempty(printed)
  fprintf(2, '%s', printed);
end
raiseRowErrors(failure);
endProgress(meter);
if nearest
  table = mergeNearest(table, partTables, form);
end
end

function table = mergeNearest(table, partTables, form)
% The parts' k nearest as one call over the whole library gives them, in
% increasing total, ties in library order: the parts lie in library order,
% each part's nearest (numbered in the whole library) in increasing total
% and library order, and sort is stable, so the first form.columns of each
% row sorted are those of the whole row sorted (docs/design/
% library_parts.md).
names = fieldnames(form.classes)';
if form.columns == 0
  return;
end
joined = struct();
for name = names
  values = cellfun(@(t) t.(name{1}), partTables, 'UniformOutput', false);
  joined.(name{1}) = [values{:}];
end
[~, order] = sort(joined.total, 2);
count = size(order, 1);
at = sub2ind(size(order), repmat((1:count)', 1, form.columns), order(:, 1:form.columns));
for name = names
  table.(name{1})(:, :) = joined.(name{1})(at);
end
end

function closeUnlessFinished(connections, state)
% Ctrl-C (or an error) during the parts' calls leaves replies on their
% way: the connections cannot be used again, and are closed, as netcellfun
% closes them.
if ~state('finished')
  try
    sclose(connections);
  catch
  end
end
end

function meter = progressMeter(engine, total, unit)
% The state of a run's progress lines; the clock starts here.
meter = struct('engine', engine, 'total', total, 'unit', unit, 'started', tic(), ...
               'shown', false, 'lastShown', 0);
end

function meter = showProgress(meter, done)
% A progress line once the run has taken 2/5 of the interval and is
% expected to take longer than it, then about every interval.
engine = meter.engine;
if engine.progress <= 0 || done >= meter.total || done <= 0
  return;
end
elapsed = toc(meter.started);
left = elapsed / done * (meter.total - done);
if elapsed >= 0.4 * engine.progress && elapsed + left > engine.progress ...
    && (~meter.shown || elapsed - meter.lastShown >= 0.8 * engine.progress)
  fprintf('%s: %d of %d %s, %s elapsed, about %s left (%s)\n', engine.caller, done, ...
          meter.total, meter.unit, formatTime(elapsed), formatTime(left), workersText(engine));
  flushOutput();
  meter.shown = true;
  meter.lastShown = elapsed;
end
end

function endProgress(meter)
if meter.shown
  fprintf('%s: %d %s in %s (%s)\n', meter.engine.caller, meter.total, meter.unit, ...
          formatTime(toc(meter.started)), workersText(meter.engine));
  flushOutput();
end
end

function reachServers(engine, jobs, id, jobName)
% Gives each server, in a folder of its own temporary folder put on its
% path for this run: its job (jobs{s}, in the order of the connections),
% and with ClusterFiles 'send' this toolbox's functions and the modules
% beside ringalign's (they must suit the server's platform). Then checks that the modules run there. The folder
% is ringmatch-<pid>-<id>, pid that of the server's process for this
% connection: folders of processes that are gone (a run stopped by Ctrl-C
% closes its connections, and its folder stays) are removed first, on
% servers that have /proc. There a shell started beside the folder removes
% it once the server's process is gone, however that ends (killed, or ended
% by the parallel package with _exit when its connection closes, which runs
% no cleanup of its own), and ends itself once the folder is gone.
caller = engine.caller;
files = struct('name', {}, 'bytes', {});
if strcmp(engine.files, 'send')
  files = toolboxFiles();
end
watch = ['(while kill -0 %d 2>/dev/null && [ -d ''%s'' ]; do sleep 1; done; ' ...
         'rm -rf ''%s'') </dev/null >/dev/null 2>&1 &'];
setup = struct('id', id, 'jobName', jobName, 'files', {files}, 'job', [], 'watch', watch);
code = ['if exist(''/proc/self'', ''dir''), ' ...
        'ringmatchOld = dir(fullfile(tempdir, ''ringmatch-*'')); ' ...
        'ringmatchF = confirm_recursive_rmdir(false); ' ...
        'for ringmatchK = 1:numel(ringmatchOld), ' ...
        'ringmatchP = regexp(ringmatchOld(ringmatchK).name, ''^ringmatch-(\d+)-'', ' ...
        '''tokens'', ''once''); ' ...
        'if ~isempty(ringmatchP) && ~exist(fullfile(''/proc'', ringmatchP{1}), ''dir''), ' ...
        'try, rmdir(fullfile(tempdir, ringmatchOld(ringmatchK).name), ''s''); catch, end; ' ...
        'end; end; confirm_recursive_rmdir(ringmatchF); end; ' ...
        'ringmatchSetup.dir = fullfile(tempdir, sprintf(''ringmatch-%d-%s'', getpid(), ' ...
        'ringmatchSetup.id)); ' ...
        'mkdir(ringmatchSetup.dir); mkdir(fullfile(ringmatchSetup.dir, ''private'')); ' ...
        'if exist(''/proc/self'', ''dir'') && ~any(ringmatchSetup.dir == char(39)), ' ...
        'ringmatchK = system(sprintf(ringmatchSetup.watch, getpid(), ringmatchSetup.dir, ' ...
        'ringmatchSetup.dir)); end; ' ...
        'for ringmatchK = 1:numel(ringmatchSetup.files), ' ...
        'ringmatchF = fopen(fullfile(ringmatchSetup.dir, ' ...
        'ringmatchSetup.files(ringmatchK).name), ''w''); ' ...
        'fwrite(ringmatchF, ringmatchSetup.files(ringmatchK).bytes, ''uint8''); ' ...
        'fclose(ringmatchF); end; ' ...
        'ringmatchJob = struct(''job'', {ringmatchSetup.job}); ' ...
        'save(''-binary'', fullfile(ringmatchSetup.dir, ringmatchSetup.jobName), ' ...
        '''-struct'', ''ringmatchJob''); ' ...
        'addpath(ringmatchSetup.dir); ' ...
        'clear ringmatchSetup ringmatchK ringmatchF ringmatchJob ringmatchOld ringmatchP;'];
[connections, names] = serverConnections(engine.connections);
for s = 1:numel(connections)
  setup.job = jobs{s};
  try
    % An rfeval that returns nothing is collected all the same, so that
    % the next one reads its own result.
    [~] = rfeval(@(value) assignin('base', 'ringmatchSetup', value), setup, 0, [], ...
                 connections{s});
    [~] = rfeval(@(text) evalin('base', text), code, 0, [], connections{s});
  catch err
    if ~isOpen(connections{s})
      raiseLostServer(caller, err.message, names{s});
    end
    error([caller ':clusterSetup'], '%s: the run could not be set up on server %s: %s', ...
          caller, names{s}, err.message);
  end
  try
    found = rfeval(@() [exist('ringworker', 'file'), exist('ringalign', 'file')], 1, [], ...
                   connections{s});
    found = found{1};
  catch err
    if ~isOpen(connections{s})
      raiseLostServer(caller, err.message, names{s});
    end
    found = [0 0];
  end
  works = false;
  if all(found ~= 0)
    try
      [~] = rfeval(@() absdiff(ones(3, 2), ones(3, 2)), 1, [], connections{s});
      works = true;
    catch
    end
  end
  if ~works
    if strcmp(engine.files, 'send')
      error([caller ':clusterSetup'], ['%s: the modules sent do not run on server %s (built ' ...
            'for another platform or Octave?): build them there, put them and the toolbox ' ...
            'on its path, and use ''ClusterFiles'', ''server''.'], caller, names{s});
    end
    error([caller ':clusterSetup'], ['%s: server %s does not have the toolbox and its ' ...
          'modules on its path (''ClusterFiles'', ''server''): add them there, or use ' ...
          '''ClusterFiles'', ''send''.'], caller, names{s});
  end
end
end

function raiseLostServer(caller, reason, name)
% The error of a server lost during a call, with the parallel package's own
% reason.
where = 'a server of Cluster';
if nargin > 2 && ~isempty(name)
  where = ['server ' name];
end
error([caller ':lostServer'], ['%s: %s was lost during the call (%s). Nothing is returned; ' ...
      'connect again with pconnect and repeat the call.'], caller, where, reason);
end

function name = lostServerName(engine, reason)
% The server that the parallel package's message names by its index among
% the servers, or '' when it names none.
name = '';
index = regexp(reason, 'server with index (\d+)', 'tokens', 'once');
if ~isempty(index)
  k = str2double(index{1});
  if k >= 1 && k <= numel(engine.serverNames)
    name = engine.serverNames{k};
  end
end
end

function held = holdStderr()
% Points this process's stderr (file descriptor 2, which the parallel
% package's compiled code writes to) at a file of its own until
% releaseStderr; held.file is '' where that cannot be done.
held = struct('file', '', 'saved', -1, 'sink', -1);
file = tempname();
sink = fopen(file, 'w');
saved = fopen(file, 'r');
if sink < 0 || saved < 0
  closeFiles([sink, saved]);
  removeIfThere(file);
  return;
end
fflush(2);
% dup2 turns saved into a copy of stderr, then stderr into one of sink.
if dup2(2, saved) < 0
  closeFiles([sink, saved]);
  removeIfThere(file);
  return;
end
if dup2(sink, 2) < 0
  closeFiles([sink, saved]);
  removeIfThere(file);
  return;
end
held = struct('file', file, 'saved', saved, 'sink', sink);
end

function text = heldText(held)
% What was written to stderr while it was held.
text = '';
if ~isempty(held.file)
  fflush(2);
  text = fileread(held.file);
end
end

function releaseStderr(held)
% Gives stderr back (also after an error or Ctrl-C) and removes the file.
if isempty(held.file)
  return;
end
fflush(2);
dup2(held.saved, 2);
closeFiles([held.saved, held.sink]);
removeIfThere(held.file);
end

function closeFiles(fids)
for fid = fids(fids >= 0)
  fclose(fid);
end
end

function removeIfThere(file)
if exist(file, 'file')
  delete(file);
end
end

function open = isOpen(connection)
% Whether one server's connection is still open (a lost server's is not;
% network_get_info refuses a network that netcellfun has closed).
try
  info = network_get_info(connection);
  open = all([info(~[info.local_machine]).open]);
catch
  open = false;
end
end

function leaveServers(connections, id)
% Takes the run's folder off each server's path and removes it; connections
% that are closed (a lost server, Ctrl-C: netcellfun closes them all) are
% not tried, their servers' folders going with their processes
% (reachServers).
code = ['ringmatchSetup = fullfile(tempdir, ' ...
        'sprintf(''ringmatch-%d-%s'', getpid(), ''' id ''')); ' ...
        'if exist(ringmatchSetup, ''dir''), rmpath(ringmatchSetup); ' ...
        'ringmatchK = confirm_recursive_rmdir(false); rmdir(ringmatchSetup, ''s''); ' ...
        'confirm_recursive_rmdir(ringmatchK); end; clear ringmatchSetup ringmatchK;'];
try
  connections = serverConnections(connections);
catch
  return;
end
for s = 1:numel(connections)
  if ~isOpen(connections{s})
    continue;
  end
  try
    [~] = rfeval(@(text) evalin('base', text), code, 0, [], connections{s});
  catch
  end
end
end

function [connections, names] = serverConnections(all)
% Each server's connection on its own, and its name.
info = network_get_info(all);
servers = find(~[info.local_machine]);
connections = cell(1, numel(servers));
names = cell(1, numel(servers));
for s = 1:numel(servers)
  connections{s} = all(servers(s));
  names{s} = info(servers(s)).peername;
end
end

function files = toolboxFiles()
% This toolbox's .m files (its private ones under private/) and every MEX
% module in the folder of ringalign's, as names and bytes.
here = fileparts(mfilename('fullpath'));
toolbox = fileparts(here);
modules = fileparts(which('ringalign'));
[folders, names, sent] = listFiles(toolbox, '*.m', '');
[moduleFolders, moduleNames, moduleSent] = listFiles(modules, ['*.' mexext()], '');
[privateFolders, privateNames, privateSent] = listFiles(here, '*.m', 'private/');
folders = [folders, moduleFolders, privateFolders];
names = [names, moduleNames, privateNames];
sent = [sent, moduleSent, privateSent];
files = struct('name', sent, 'bytes', cell(1, numel(sent)));
for k = 1:numel(sent)
  fid = fopen(fullfile(folders{k}, names{k}), 'r');
  files(k).bytes = fread(fid, Inf, 'uint8=>uint8');
  fclose(fid);
end
end

function [folders, names, sent] = listFiles(folder, pattern, prefix)
found = dir(fullfile(folder, pattern));
names = reshape({found.name}, 1, []);
folders = repmat({folder}, 1, numel(names));
sent = strcat(prefix, names);
end

function saveJob(file, job)
% Octave's binary format keeps every double's bits.
holder = struct('job', {job});
save('-binary', file, '-struct', 'holder');
end

function removeFolder(folder)
if exist(folder, 'dir')
  previous = confirm_recursive_rmdir(false);
  rmdir(folder, 's');
  confirm_recursive_rmdir(previous);
end
end

function text = workersText(engine)
if engine.workers == 1
  text = '1 worker';
else
  text = sprintf('%d workers', engine.workers);
end
if engine.servers == 1
  text = [text ' on 1 server'];
elseif engine.servers > 1
  text = sprintf('%s on %d servers', text, engine.servers);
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
