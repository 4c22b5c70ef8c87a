function P = checkContour(caller, P, what)
% A closed contour: a 2-by-n real matrix of n >= 3 finite points that do
% not all coincide. Returned as double.
try
  validateattributes(P, {'numeric', 'logical'}, {'2d', 'nrows', 2, 'real', 'nonsparse'});
catch
  error([caller ':invalidContour'], '%s: %s must be a 2-by-n real matrix of points.', ...
        caller, what);
end
if size(P, 2) < 3
  error([caller ':tooFewPoints'], '%s: %s has %d points; a contour needs at least 3.', ...
        caller, what, size(P, 2));
end
P = double(P);
try
  validateattributes(P, {'double'}, {'finite'});
catch
  error([caller ':invalidContour'], '%s: %s holds NaN or infinite coordinates.', caller, what);
end
if all(P(1, :) == P(1, 1)) && all(P(2, :) == P(2, 1))
  error([caller ':invalidContour'], '%s: all points of %s coincide.', caller, what);
end
end
