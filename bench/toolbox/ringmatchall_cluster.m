function ringmatchall_cluster(rounds, workers, shapeCount, pointCount)
%RINGMATCHALL_CLUSTER  ringmatchall on this machine and on a loopback server, side by side.
%   ringmatchall_cluster(rounds, workers, shapeCount, pointCount), by
%   default 3 rounds, 4 workers, 120 shapes of 100 points. Each round runs,
%   in an order that moves from round to round: one worker, parcellfun with
%   workers workers, the server on localhost with as many (nlocaljobs),
%   and the same server reached as localhost and as 127.0.0.2 (two servers
%   to the client, half the workers each) holding half of the library each
%   ('SplitLibrary'); every run a new ringmatchall call (the cluster's send
%   the toolbox, the modules and the descriptors to the servers each time).
%   The tables must be equal, bit for bit. It needs the server that
%   tests/cluster/cluster_loopback.sh starts:
%
%   tests/cluster/cluster_loopback.sh /usr/bin/octave-cli build/octave \
%     "addpath('$PWD/bench/toolbox', '$PWD/examples'); ringmatchall_cluster"

if nargin < 1
  rounds = 3;
end
if nargin < 2
  workers = 4;
end
if nargin < 3
  shapeCount = 120;
end
if nargin < 4
  pointCount = 100;
end
pkg('load', 'parallel');
shapes = lopsided_outlines(repmat(pointCount, 1, shapeCount), 2 + mod(1:shapeCount, 5));
connections = pconnect({'localhost'}, struct('use_tls', false));
network_set(connections, 'nlocaljobs', workers);
pair = pconnect({'localhost', '127.0.0.2'}, struct('use_tls', false));
network_set(pair, 'nlocaljobs', max(1, workers / 2));
runs = {{'Workers', 1}, {'Workers', workers}, {'Cluster', connections}, ...
        {'Cluster', pair, 'SplitLibrary', true}};
names = {'1 worker', sprintf('parcellfun, %d workers', workers), ...
         sprintf('loopback server, %d workers', workers), ...
         sprintf('two loopback servers, %d workers each, half the library each', ...
                 max(1, workers / 2))};
fprintf('ringmatchall, %d shapes of %d points (%d pairs)\n', shapeCount, pointCount, ...
        shapeCount ^ 2);
seconds = NaN(rounds, numel(runs));
reference = [];
for r = 1:rounds
  fprintf('round %d, load average %s', r, fileread('/proc/loadavg'));
  for c = mod((0:numel(runs) - 1) + r - 1, numel(runs)) + 1
    started = tic;
    T = ringmatchall(shapes, runs{c}{:}, 'Progress', false);
    seconds(r, c) = toc(started);
    fprintf('  %s: %.2f s\n', names{c}, seconds(r, c));
    if isempty(reference)
      reference = T;
    else
      assert(isequal(T, reference), 'the tables differ');
    end
  end
end
sclose(connections);
sclose(pair);
medians = median(seconds, 1);
fprintf('\n| run | median | rounds |\n|---|---|---|\n');
for c = 1:numel(runs)
  fprintf('| %s | %.2f s | %s |\n', names{c}, medians(c), ...
          strjoin(arrayfun(@(x) sprintf('%.2f', x), seconds(:, c)', 'UniformOutput', false), ', '));
end
fprintf('\nEvery run gave the same table, bit for bit.\n');
end
