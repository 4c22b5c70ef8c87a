function [opts, run] = checkEngineOptions(caller, opts)
% Takes the options of engineDefaults out of opts, checked, into run:
% run.Workers (empty or a whole number), run.Progress (seconds between
% progress lines, 0 for none), run.Cluster, run.ClusterFiles ('send' or
% 'server').
run = struct('Workers', opts.Workers, 'Progress', opts.Progress, 'Cluster', {opts.Cluster}, ...
             'ClusterFiles', opts.ClusterFiles);
opts = rmfield(opts, {'Workers', 'Progress', 'Cluster', 'ClusterFiles'});
if ~isempty(run.Workers) || ~isnumeric(run.Workers)
  run.Workers = checkCount(caller, 'Workers', run.Workers);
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
run.ClusterFiles = checkChoice(caller, 'ClusterFiles', run.ClusterFiles, {'send', 'server'});
end
