function opts = engineDefaults(opts)
% Adds the options that say where and how the rows run to a function's
% defaults: Workers (empty: as many as the engine has), Progress, Cluster
% (the connections of pconnect; empty: this machine) and ClusterFiles.
opts.Workers = [];
opts.Progress = true;
opts.Cluster = [];
opts.ClusterFiles = 'send';
end
