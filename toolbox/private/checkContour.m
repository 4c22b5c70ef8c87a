function P = checkContour(caller, P, what)
% A closed contour: a 2-by-n real matrix of n >= 3 finite points that do
% not all coincide. Returned as double. Plain tests rather than
% validateattributes, which would take about 0.1 ms for each contour of a
% library.
if ~(isnumeric(P) || islogical(P)) || ~isreal(P) || issparse(P) || ndims(P) ~= 2 ...
    || size(P, 1) ~= 2
  error([caller ':invalidContour'], '%s: %s must be a 2-by-n real matrix of points.', ...
        caller, what);
end
if size(P, 2) < 3
  error([caller ':tooFewPoints'], '%s: %s has %d points; a contour needs at least 3.', ...
        caller, what, size(P, 2));
end
P = double(P);
if ~all(isfinite(P(:)))
  error([caller ':invalidContour'], '%s: %s holds NaN or infinite coordinates.', caller, what);
end
if all(P(1, :) == P(1, 1)) && all(P(2, :) == P(2, 1))
  error([caller ':invalidContour'], '%s: all points of %s coincide.', caller, what);
end
end
