function points = along_arc(dense, n, startFraction)
%ALONG_ARC  Points evenly spaced along a closed polygon, for the benchmarks' shapes.
%   points = along_arc(dense, n, startFraction): n points evenly spaced
%   along the closed polygon dense (2-by-m), the first at startFraction of
%   its length. examples/retrieve_shapes.m keeps a copy of its own.
closed = dense(:, [1:end 1]);
steps = sqrt(sum(diff(closed, 1, 2) .^ 2, 1));
along = [0 cumsum(steps)] / sum(steps);
keep = [true, steps > 0];
fractions = mod((0:n - 1) / n + startFraction, 1);
points = [interp1(along(keep), closed(1, keep), fractions); ...
          interp1(along(keep), closed(2, keep), fractions)];
end
