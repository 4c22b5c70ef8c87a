function opts = optionDefaults(set)
% The options of the shape-level functions and their defaults, in the
% order their help lists them (the order of a prepared library's
% options), each in its checked form (checkOptions):
%   'descriptor'  contourhist's: 5 distance rings times 12 angle sectors,
%                 ring edges from 1/8 to 2 mean distances, straight-line
%                 (Euclidean) distances, each point in one bin;
%   'match'       ringmatch's, the descriptor options after them; an empty
%                 SearchSpan is chosen per pair from Q's point count;
%   'engine'      where and how the rows of a table run: Workers (empty:
%                 as many as the engine has), Progress (true, which is 5
%                 seconds between progress lines), Cluster (the
%                 connections of pconnect; empty: this machine),
%                 ClusterFiles and SplitLibrary (each server of Cluster
%                 holds a part of the library).
descriptor = struct('RadialBins', 5, 'AngleBins', 12, 'RadialRange', [0.125 2], ...
                    'Distance', 'euclidean', 'SoftBins', false);
switch set
  case 'descriptor'
    opts = descriptor;
  case 'match'
    opts = struct('Penalty', 0.1, 'SeedCount', 8, 'SearchSpan', [], 'Cost', 'absdiff', ...
                  'BothDirections', true, 'Mirror', false);
    for name = fieldnames(descriptor)'
      opts.(name{1}) = descriptor.(name{1});
    end
  case 'engine'
    opts = struct('Workers', [], 'Progress', 5, 'Cluster', [], 'ClusterFiles', 'send', ...
                  'SplitLibrary', false);
end
end
