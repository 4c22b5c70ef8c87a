function H = logPolarHistogram(P, opts)
% The descriptors of a checked contour P (2-by-n double): for each point,
% the share of the other points in each ring and sector around it. Column i
% holds point i; element (sector - 1) * RadialBins + ring.
radialBins = opts.RadialBins;
angleBins = opts.AngleBins;
inner = opts.RadialRange(1);
outer = opts.RadialRange(2);
n = size(P, 2);
extent = max(max(P, [], 2) - min(P, [], 2));
if ~isfinite(extent)
  % Coordinates near the largest double: a quarter of them differ finitely.
  P = P / 4;
  extent = max(max(P, [], 2) - min(P, [], 2));
end
[~, exponent] = log2(extent);
if strcmp(opts.Distance, 'inner')
  % The shortest path inside the shape, seen along its first segment: from
  % point i towards point hop(i, j). Its lengths come from the contour at
  % the safe scale below, where i sees j the Euclidean distance's bits;
  % the angles from the differences as they are.
  [distance, hop] = innerdistance(timesPow2(P, -exponent));
  dx = reshape(P(1, hop), n, n) - repmat(P(1, :)', 1, n);
  dy = reshape(P(2, hop), n, n) - repmat(P(2, :)', 1, n);
else
  dx = repmat(P(1, :), n, 1) - repmat(P(1, :)', 1, n);  % (i, j): point j seen from point i
  dy = repmat(P(2, :), n, 1) - repmat(P(2, :)', 1, n);
  % Squared at the scale where the extent lies in [1/2, 1), by a power of
  % two so that contours of any size give the bits that an ordinary one
  % gives (docs/design/safe_scale.md); the angles below take the
  % differences as they are.
  distance = sqrt(timesPow2(dx, -exponent) .^ 2 + timesPow2(dy, -exponent) .^ 2);
end
% In units of the mean distance between two points: scaling changes nothing.
distance = distance / (sum(distance(:)) / (n * (n - 1)));
% Angles from the contour's direction at the point: turning changes nothing.
ahead = P(:, [2:n 1]) - P(:, [n 1:n - 1]);
heading = atan2(ahead(2, :), ahead(1, :))';
bearing = mod(atan2(dy, dx) - repmat(heading, 1, n), 2 * pi);

% Ring edges evenly spaced in log between inner and outer; nearer points
% join the first ring and farther ones the last. With the default edges
% (1/8 to 2, factors of 2) every step is exact: the rings are
% floor(log2(8 * distance)) + 1.
if radialBins > 1
  ring = floor(log2(distance / inner) / log2(outer / inner) * (radialBins - 1)) + 1;
  ring = min(max(ring, 1), radialBins);
else
  ring = ones(n);
end
sector = min(floor(bearing / (2 * pi) * angleBins) + 1, angleBins);
bin = (sector - 1) * radialBins + ring;

% Element (j, i) of the transposed tables is point j seen from point i.
others = ~eye(n);
bin = bin';
owner = repmat(1:n, n, 1);
H = accumarray([bin(others), owner(others)], 1, [radialBins * angleBins, n]) / (n - 1);
end

function x = timesPow2(x, k)
% x * 2^k exactly (where the result is normal), in two factors so that
% neither overflows for the k of a subnormal extent.
half = fix(k / 2);
x = (x * 2 ^ half) * 2 ^ (k - half);
end
