function [opts, run] = checkEngineOptions(caller, opts)
% Takes the options of engineDefaults out of opts, checked, into run:
% run.Workers (empty or a whole number), run.Progress (seconds between
% progress lines, 0 for none), run.Cluster, run.ClusterFiles ('send' or
% 'server').
run = struct('Workers', opts.Workers, 'Progress', opts.Progress, 'Cluster', {opts.Cluster}, ...
             'ClusterFiles', opts.ClusterFiles);
opts = rmfield(opts, {'Workers', 'Progress', 'Cluster', 'ClusterFiles'});
workers = run.Workers;
if ~isempty(workers) || ~isnumeric(workers)
  if ~isnumeric(workers) || ~isreal(workers) || ~isscalar(workers) || ~isfinite(workers) ...
      || workers < 1 || workers ~= round(workers)
    error([caller ':invalidOption'], '%s: Workers must be a positive whole number.', caller);
  end
  run.Workers = double(workers);
end
progress = run.Progress;
if islogical(progress) && isscalar(progress)
  progress = 5 * double(progress);
elseif ~isnumeric(progress) || ~isreal(progress) || ~isscalar(progress) || ~(progress >= 0) ...
    || ~isfinite(progress)
  error([caller ':invalidOption'], '%s: Progress must be true, false or a number of seconds.', ...
        caller);
end
run.Progress = double(progress);
if ~isempty(run.Cluster)
  if ~isa(run.Cluster, 'pconnections')
    error([caller ':invalidOption'], ['%s: Cluster must be the connections that pconnect ' ...
          'returns (the parallel package of GNU Octave).'], caller);
  end
  if ~isempty(run.Workers)
    error([caller ':invalidOption'], ['%s: Workers and Cluster exclude each other; each ' ...
          'server runs as many workers as network_set(connections, ''nlocaljobs'', n) says, ' ...
          'or one per core.'], caller);
  end
end
files = run.ClusterFiles;
if isa(files, 'string') && isscalar(files)
  files = char(files);
end
if ~ischar(files) || ~any(strcmpi(files, {'send', 'server'}))
  error([caller ':invalidOption'], '%s: ClusterFiles must be ''send'' or ''server''.', caller);
end
run.ClusterFiles = lower(files);
end
