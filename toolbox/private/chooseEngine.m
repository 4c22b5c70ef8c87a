function engine = chooseEngine(caller, run, rowCount)
% Where the rows of caller's table run, from the checked options run
% (libraryTable) and the number of rows. engine has the fields
%   caller       the public function whose rows the workers compute;
%   name         'serial', 'parcellfun' (Octave's parallel package on this
%                machine), 'netcellfun' (its cluster: run.Cluster, unless
%                there is no row), or 'parfor' (MATLAB, the open pool);
%   workers      how many workers run the rows;
%   servers      the number of servers (netcellfun), else 0;
%   serverNames  their names (netcellfun), else {};
%   connections  run.Cluster;
%   files        run.ClusterFiles;
%   split        run.SplitLibrary on a cluster: each server holds a part of
%                the library and runs every row against it;
%   progress     seconds between progress lines, 0 for none.
engine = struct('caller', caller, 'name', 'serial', 'workers', 1, 'servers', 0, ...
                'serverNames', {{}}, ...
                'connections', {run.Cluster}, 'files', run.ClusterFiles, 'split', false, ...
                'progress', run.Progress);
if ~isempty(run.Cluster) && rowCount > 0
  % The servers' workers: each server's nlocaljobs, or else its cores. A
  % run that lost a server leaves the connections closed (netcellfun closes
  % them all), and network_get_info then refuses the whole network.
  try
    info = network_get_info(run.Cluster);
  catch
    info = struct('local_machine', false, 'open', false, 'peername', '?');
  end
  info = info(~[info.local_machine]);
  if isempty(info)
    error([caller ':invalidOption'], '%s: the Cluster connections hold no server.', caller);
  end
  if ~all([info.open])
    error([caller ':lostServer'], ['%s: the connections of Cluster are closed (a server was ' ...
          'lost, or sclose closed them): connect again with pconnect and repeat the call.'], ...
          caller);
  end
  perServer = [info.nlocaljobs];
  perServer(perServer == 0) = [info(perServer == 0).nproc];
  engine.name = 'netcellfun';
  engine.split = run.SplitLibrary;
  engine.workers = sum(perServer);
  engine.servers = numel(info);
  engine.serverNames = {info.peername};
  return;
end

onOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if onOctave
  available = haveParcellfun();
  engineName = 'parcellfun';
  defaultWorkers = 1;
  % The cores are counted (from files of /proc) only where they are asked for.
  if available && isempty(run.Workers)
    defaultWorkers = usableCores();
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
workers = run.Workers;
if isempty(workers)
  workers = defaultWorkers;
end
if workers > 1 && ~available
  warning([caller ':noParallelEngine'], ['%s: no parallel engine is installed ' ...
          '(Octave: the parallel package; MATLAB: Parallel Computing Toolbox); ' ...
          'the rows run serially.'], caller);
  workers = 1;
end
% More workers than rows would wait.
engine.workers = max(1, min(workers, rowCount));
if engine.workers > 1
  engine.name = engineName;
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
