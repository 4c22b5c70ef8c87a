function H = contourhist(P, varargin)
%CONTOURHIST  Log-polar descriptors of the points of a closed contour.
%   H = CONTOURHIST(P)
%   H = CONTOURHIST(P, 'Name', value, ...)
%
%   Describes every point of the closed contour P by a log-polar histogram
%   of where the other points lie, seen from it: the share of the other
%   points in each of RadialBins distance rings times AngleBins angle
%   sectors. Angles are measured from the contour's direction at the point
%   (from its previous to its next point) and distances in units of the
%   mean distance between two points of the contour, so turning, scaling
%   and moving P change nothing, and starting P at another point moves the
%   columns of H cyclically. Coordinates of any size work, from subnormal
%   ones to nearly the largest double: P and 2^k*P give the same H, bit
%   for bit, for every k that leaves P's coordinates exact, and P and s*P
%   for any other s the same bins up to rounding at their edges. Traversing
%   P the other way changes the directions, hence H: match contours that
%   run the same way round (or use RINGMATCH, which tries both).
%
%   Input:
%     P   2-by-n real matrix, n >= 3: the points of the contour in order,
%         x in the first row and y in the second; the last point is
%         followed by the first. Points must be finite and not all equal.
%
%   Options (names in any case):
%     'RadialBins'   number of distance rings, default 5.
%     'AngleBins'    number of angle sectors, default 12; sector k holds
%                    the directions from (k - 1) to k times 360/AngleBins
%                    degrees, counterclockwise from the contour's direction.
%     'RadialRange'  [inner outer], default [1/8 2]: the RadialBins ring
%                    edges lie evenly in log from inner to outer, in units
%                    of the mean distance. Ring k holds the distances from
%                    edge k to edge k + 1; the first ring also every nearer
%                    point, the last every point from outer on. The default
%                    rings are [0, 1/4), [1/4, 1/2), [1/2, 1), [1, 2) and
%                    [2, Inf) mean distances.
%     'Distance'     'euclidean' (default): distances and angles along the
%                    straight line from point to point. 'inner': along the
%                    shortest path that stays inside the shape (the closed
%                    polygon through P), as INNERDISTANCE finds it: the
%                    distance is the path's length, in units of the mean
%                    of these lengths, and the angle that of the path's
%                    first segment. Bends of a shape (a finger, a limb)
%                    then change the descriptors less. Where the segment
%                    between two points lies inside the shape, both ways
%                    agree bit for bit; for a convex shape all of H does.
%                    It takes time in n^3 (INNERDISTANCE, compiled).
%     'SoftBins'     false (default): each other point counts in the one
%                    ring and sector it falls in. true: it is shared between
%                    the two rings and the two sectors whose centres are
%                    nearest, in proportion to its nearness to each (linear
%                    in log distance and in angle; ring centres lie halfway
%                    between their edges in log, nearer than the first
%                    ring's centre or farther than the last one's counts in
%                    that ring alone, sectors wrap round). Small moves of a
%                    point then change H little instead of moving it from
%                    bin to bin. The shares come from the C library's log2
%                    and atan2, so their last bits may differ between
%                    platforms (not between MATLAB and Octave on one).
%
%   Output:
%     H   (RadialBins*AngleBins)-by-n double: column i describes point i;
%         element (sector - 1)*RadialBins + ring holds the share of the
%         other n - 1 points in that ring and sector, so each column sums
%         to 1. Columns of two contours compare with ABSDIFF or TENTDIFF.
%
%   The work is compiled (RINGDESCRIBE, which RINGMATCH, RINGMATCHALL and
%   RINGNEAREST call too): the same descriptors in MATLAB and Octave,
%   computed with the operations of the toolbox's definition in its order
%   (RINGDESCRIBE's help says what another platform's C library may change).
%   It takes time in n^2 and memory in n^2 (one table of n-by-n doubles),
%   and with 'Distance', 'inner' time in n^3 (INNERDISTANCE's); measured
%   times are in docs/performance.md.
%
%   Errors (identifier: raised when):
%     contourhist:invalidContour  P is not a 2-by-n real matrix, holds NaN
%                                 or Inf, or all its points coincide.
%     contourhist:tooFewPoints    P has fewer than 3 points.
%     contourhist:invalidOption   an unknown option name, a name without a
%                                 value, or a value out of its range.
%
%   Example:
%     t = 2*pi*(0:59)/60;
%     P = [cos(t) + 0.3*cos(2*t); sin(t)];          % a closed outline
%     H = contourhist(P);                            % 60-by-60
%     turn = [cos(1) -sin(1); sin(1) cos(1)];
%     Q = 3 * turn * P(:, [21:60 1:20]);             % turned, scaled, starts at 21
%     D = absdiff(H, contourhist(Q));
%     [match, total] = ringalign(D, 0.1, 8, 4)
%     % match = [41:60 1:40] (point i of P is point i + 40 of Q), total = 0:
%     % no point changed bins here
%
%   See also RINGDESCRIBE, RINGMATCH, RINGMATCHALL, ABSDIFF, RINGALIGN.

[opts, given] = parseOptions('contourhist', optionDefaults('descriptor'), varargin);
opts = checkOptions('contourhist', opts, given);
P = checkContour('contourhist', P, 'P');
H = ringdescribe(P, size(P, 2), descriptorSettings(opts));
end

%!shared P, t
%! t = 2 * pi * (0:59) / 60;
%! P = [cos(t) + 0.3 * cos(2 * t); sin(t) + 0.1 * sin(3 * t)];

%!test
%! % Shape and sums; scaling by a power of two gives the same bits, any
%! % turn, scale and move the same bins up to rounding at their edges; the
%! % start point moves the columns.
%! H = contourhist (P);
%! assert (size (H), [60 60]);
%! assert (sum (H), ones (1, 60), 1e-12);
%! assert (contourhist (4 * P), H);
%! turn = [cos(0.7) -sin(0.7); sin(0.7) cos(0.7)];
%! moved = 2.5 * turn * P + repmat ([3; -1], 1, 60);
%! assert (mean (mean (abs (contourhist (moved) - H))) < 1e-3);
%! assert (contourhist (P(:, [17:60 1:16])), H(:, [17:60 1:16]));

%!test
%! % Any size: powers of two from subnormal coordinates to a contour whose
%! % coordinates' differences overflow (2^1023) give the same bits; so does
%! % a contour of huge extent holding a cluster of points 2^-600 of it
%! % apart, whose squared distances underflow at any scale; other scales
%! % give the same bins up to rounding at their edges.
%! C = round (64 * P) / 64;  % coordinates of 13 bits: exact down to 2^-1068
%! H = contourhist (C);
%! for k = [-1068 -1060 -1030 -1000 -600 -1 1 600 1000 1022 1023]
%!   assert (isequal (contourhist (C * 2 ^ k), H), 'scaled by 2^%d', k);
%! end
%! cluster = [C, [(1:4) * 2 ^ -600; 2 ^ -601 * [1 3 2 5]]];
%! H = contourhist (cluster);
%! for k = [-400 1000]
%!   assert (isequal (contourhist (cluster * 2 ^ k), H), 'cluster scaled by 2^%d', k);
%! end
%! H = contourhist (P);
%! for s = [1e-300 1e-170 1e160 1e300]
%!   assert (mean (mean (abs (contourhist (s * P) - H))) < 1e-4, 'scaled by %g', s);
%! end
%! [~, total] = ringmatch (P, 1e160 * P);
%! assert (total < 0.5);

%!test
%! % The default rings and sectors, seen from the first corner of a 2-by-1
%! % rectangle: the contour heads along (2, -1) there. The other corners lie
%! % 1.15, 1.28 and 0.57 mean distances away (rings 4, 4, 3), at 26.6, 53.1
%! % and 116.6 degrees from the heading (sectors 1, 2, 4).
%! H = contourhist ([0 2 2 0; 0 0 1 1]);
%! expected = zeros (60, 1);
%! expected([4 9 18]) = 1 / 3;
%! assert (H(:, 1), expected);
%! % Two rings split at 1.2 mean distances, four sectors.
%! H = contourhist ([0 2 2 0; 0 0 1 1], 'AngleBins', 4, 'RadialBins', 2, 'RadialRange', [1 1.2]);
%! assert (H(:, 1)', [1 1 1 0 0 0 0 0] / 3);

%!test
%! % Options: bin counts shape H; names in any case; defaults are the rings
%! % and sectors stated in the help text.
%! assert (size (contourhist (P, 'radialbins', 3, 'AngleBins', 8)), [24 60]);
%! assert (size (contourhist (P, 'RadialBins', 1)), [12 60]);
%! assert (contourhist (P, 'RadialBins', 5, 'AngleBins', 12, 'RadialRange', [1/8 2]), ...
%!         contourhist (P));

%!test
%! % Inner distances: a convex contour gives the Euclidean descriptors bit
%! % for bit, a dented one does not. In a U, the top of one arm sees the other arm's top only round
%! % the bottom: the inner ring is farther out and the direction points down
%! % the arm, not across the gap.
%! E = [2 * cos(t); sin(t) + 0.2 * cos(t)];
%! assert (contourhist (E, 'Distance', 'inner'), contourhist (E));
%! assert (contourhist (E, 'distance', "Inner"), contourhist (E));
%! % P has a dent, across which some points do not see each other.
%! assert (any (any (contourhist (P, 'Distance', 'inner') != contourhist (P))));
%! arm = linspace (0, 1, 6);
%! U = [3 * arm, 3 + 0 * arm(2:end), 3 - arm(2:end), 2 + 0 * arm(2:end), 2 - arm(2:end), ...
%!      1 + 0 * arm(2:end), 1 - arm(2:end), 0 * arm(2:end - 1); ...
%!      0 * arm, 3 * arm(2:end), 3 + 0 * arm(2:end), 3 - 2 * arm(2:end), 1 + 0 * arm(2:end), ...
%!      1 + 2 * arm(2:end), 3 + 0 * arm(2:end), 3 - 3 * arm(2:end - 1)];
%! n = size (U, 2);
%! [D, hop] = innerdistance (U);
%! straight = sqrt ((U(1, :)' - U(1, :)) .^ 2 + (U(2, :)' - U(2, :)) .^ 2);
%! bent = D > straight + 1e-12;
%! assert (any (bent(:)) && all (D(:) >= straight(:) - 1e-12));   % sums along an edge round
%! euclid = contourhist (U);
%! inner = contourhist (U, 'Distance', 'inner');
%! assert (size (inner), size (euclid));
%! assert (sum (inner), ones (1, n), 1e-12);
%! assert (any (any (inner != euclid)));
%! % At any scale by a power of two, the same bits.
%! assert (contourhist (2^-600 * U, 'Distance', 'inner'), inner);
%! assert (contourhist (2^700 * U + 2^690, 'Distance', 'inner'), inner);
%! % The column of a point that sees every other one changes only through
%! % the mean distance (the rings), never through the angles.
%! sees = find (! any (bent, 2), 1);
%! if (! isempty (sees))
%!   perSector = @(h) sum (reshape (h, 5, 12), 1);
%!   assert (perSector (inner(:, sees)), perSector (euclid(:, sees)), 1e-12);
%! end

%!test
%! % Soft bins: in an equilateral triangle each other point lies at the mean
%! % distance, halfway between the centres of rings 3 and 4, and 60 and 120
%! % degrees round from the heading, halfway between the centres of sectors
%! % 2 and 3, and of 4 and 5: eight bins of 1/8 each.
%! T = [0 1 0.5; 0 0 sqrt(3) / 2];
%! H = contourhist (T, 'SoftBins', true);
%! expected = zeros (60, 1);
%! expected([(1:4) * 5 + 3, (1:4) * 5 + 4]) = 1 / 8;
%! assert (H(:, 1), expected, 1e-12);
%! assert (sum (H), ones (1, 3), 1e-12);
%! % Every column sums to 1, and a little noise moves the soft descriptors
%! % less than the hard ones.
%! noisy = P + 0.02 * [sin(7919 * (1:60)); cos(6007 * (1:60))];
%! soft = contourhist (P, 'SoftBins', true);
%! assert (sum (soft), ones (1, 60), 1e-12);
%! assert (contourhist (P, 'SoftBins', false), contourhist (P));
%! softMove = mean (mean (abs (contourhist (noisy, 'SoftBins', true) - soft)));
%! hardMove = mean (mean (abs (contourhist (noisy) - contourhist (P))));
%! assert (softMove < hardMove);
%! % With one ring, only the sectors are shared.
%! assert (size (contourhist (P, 'SoftBins', true, 'RadialBins', 1)), [12 60]);

%!error id=contourhist:invalidOption contourhist (P, 'SoftBins', 2)
%!error id=contourhist:invalidOption contourhist (P, 'Distance', 'geodesic')
%!error id=contourhist:invalidOption contourhist (P, 'Distance', 1)
%!error id=contourhist:invalidContour contourhist (P')
%!error id=contourhist:invalidContour contourhist ([0 1 NaN; 0 1 1])
%!error id=contourhist:invalidContour contourhist ([0 1 Inf; 0 1 1])
%!error id=contourhist:invalidContour contourhist (ones (2, 5))
%!error id=contourhist:invalidContour contourhist ({1, 2})
%!error id=contourhist:invalidContour contourhist (complex (P))
%!error id=contourhist:tooFewPoints contourhist ([0 1; 0 1])
%!error id=contourhist:invalidOption contourhist (P, 'Bins', 4)
%!error id=contourhist:invalidOption contourhist (P, 'AngleBins')
%!error id=contourhist:invalidOption contourhist (P, 'AngleBins', 0)
%!error id=contourhist:invalidOption contourhist (P, 'RadialBins', 2.5)
%!error id=contourhist:invalidOption contourhist (P, 'RadialRange', [2 1])
