function [HQ, counts] = queryBlock(job, rows)
% The descriptors of the queries rows (a vector of indices) of a library
% job, side by side, and each query's number of points.
ends = reshape(job.queryEnds(rows), 1, []);
previous = [0, reshape(job.queryEnds, 1, [])];
starts = previous(rows) + 1;
counts = ends - starts + 1;
if all(diff(rows) == 1)
  HQ = job.HQ(:, starts(1):ends(end));
else
  columns = arrayfun(@(s, e) s:e, starts, ends, 'UniformOutput', false);
  HQ = job.HQ(:, [columns{:}]);
end
end
