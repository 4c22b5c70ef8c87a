function [match, total, info] = ringmatch(P, Q, varargin)
%RINGMATCH  Match the points of two closed contours.
%   [match, total, info] = RINGMATCH(P, Q)
%   [match, total, info] = RINGMATCH(P, Q, 'Name', value, ...)
%
%   Finds which point of the closed contour Q goes with each point of the
%   closed contour P, wherever Q starts and whichever way round it runs:
%   describes the points of both with CONTOURHIST, compares the
%   descriptors with ABSDIFF (or TENTDIFF) and aligns them with RINGALIGN,
%   searched over the starting point of Q. Since the descriptors depend on
%   the direction of travel, Q is also aligned traversed the other way, and
%   the cheaper direction wins (the forward one among equal totals).
%   Turning, scaling and moving either contour change nothing; mirroring
%   one changes the shape (b is not d) unless Mirror is set.
%
%   Inputs:
%     P   2-by-M real matrix of the M >= 3 points of the first contour, in
%         order (x in the first row, y in the second).
%     Q   2-by-N real matrix of the N >= 3 points of the second contour.
%
%   Options (names in any case):
%     'Penalty'         RINGALIGN's step penalty, default 0.1.
%     'SeedCount'       RINGALIGN's seedCount, default 8.
%     'SearchSpan'      RINGALIGN's searchSpan; by default the least that
%                       lets the seeds' neighbourhoods reach every point of
%                       Q: 1 + ceil((ceil(N/SeedCount) - 1)/2), which is 6
%                       for 80 points and 8 seeds. Lower it to try fewer
%                       starting points.
%     'Cost'            'absdiff' (default) or 'tentdiff'.
%     'BothDirections'  default true; false aligns Q only as it runs, as
%                       RINGALIGN does (then both contours must run the same
%                       way round).
%     'Mirror'          default false; true also aligns the mirror image of
%                       Q, [-Q(1,:); Q(2,:)], both ways round when
%                       BothDirections is set, so that a shape matches its
%                       mirror image. The cheapest of Q forward, Q reversed,
%                       mirror forward and mirror reversed wins, the first
%                       in that order among equal totals.
%     'RadialBins', 'AngleBins', 'RadialRange', 'Distance', 'SoftBins'
%                       CONTOURHIST's options, for both contours
%                       ('Distance', 'inner': inner distances; 'SoftBins',
%                       true: each point shared between neighbouring bins).
%
%   Outputs:
%     match   1-by-M row: for each point of P, the point of Q matched to it,
%             in Q's own numbering whichever direction won, mirrored or
%             not (RINGALIGN's match; when a reversed direction wins, the
%             points of Q decrease along P; the mirror image keeps Q's
%             numbers). 4*N + 1 for an unmatched point, as in RINGALIGN,
%             which does not occur with these descriptors.
%     total   the alignment's total cost (of the winning direction).
%     info    struct with the fields
%               start         match(1): where the first point of P went
%                             (NaN when unmatched);
%               reversed      true when Q (or its mirror image) traversed
%                             the other way won;
%               mirrored      true when the mirror image of Q won;
%               totals        [forward reversed] totals of Q (reversed NaN
%                             when BothDirections is false);
%               mirrorTotals  [forward reversed] totals of the mirror image
%                             (NaN when Mirror is false, reversed NaN when
%                             BothDirections is false);
%               searchSpan    the searchSpan used.
%
%   Totals grow with the numbers of points: an alignment's path holds at
%   least max(M, N) cells and |M - N| penalised steps, and a contour's
%   descriptors change with how densely it is sampled. On the shapes of
%   the retrieval example (medians over 10 classes; bench/toolbox/point_counts.m
%   in the sources), a contour of 100 points scores 9 against itself
%   sampled elsewhere at 100 points, 13 at 80, 18 at 150 and 45 at 300
%   points, where another shape of its class at 100 points scores 26.
%   So a total says how alike two shapes are only beside totals of pairs
%   of the same counts; dividing it by the pair's points does not mend
%   this. To compare contours of other counts, resample both to one count
%   first (RESAMPLECONTOUR), which brings the copy back to 9 to 12 whatever
%   its count; on libraries of 40 to 300 points the bull's-eye score rises
%   from 74-81% (ranked per point) to 95-97% (resampled to 100).
%
%   A call aligns M-by-N cells once per starting point of Q that the
%   search reaches (every one by default), twice with BothDirections and
%   twice as often again with Mirror; see
%   the README for the time per cell. It keeps no state: safe in parfor
%   and in parallel Octave workers.
%
%   Errors (identifier: raised when):
%     ringmatch:invalidContour  P or Q is not a 2-by-n real matrix, holds
%                               NaN or Inf, or all its points coincide.
%     ringmatch:tooFewPoints    P or Q has fewer than 3 points.
%     ringmatch:invalidOption   an unknown option name, a name without a
%                               value, or a value out of its range.
%
%   Example:
%     t = 2*pi*(0:99)/100;
%     P = [cos(t) + 0.3*cos(2*t); sin(t) + 0.1*sin(3*t)];
%     Q = 2 * [0 -1; 1 0] * P(:, [40:-1:1 100:-1:41]);   % turned, backwards
%     [match, total, info] = ringmatch(P, Q);
%     [info.start info.reversed]
%     % [40 1]: P(1) is Q(40), found with Q traversed the other way
%
%   See also RINGMATCHALL, CONTOURHIST, RESAMPLECONTOUR, RINGALIGN, ABSDIFF,
%   TENTDIFF.

[opts, given] = parseOptions('ringmatch', optionDefaults('match'), varargin);
opts = checkOptions('ringmatch', opts, given);
P = checkContour('ringmatch', P, 'P');
Q = checkContour('ringmatch', Q, 'Q');
[match, total, info] = alignDescriptors(ringdescribe(P, size(P, 2), descriptorSettings(opts, false)), ...
                                        candidateDescriptors(Q, opts), opts);
end

%!shared outline, copyOf
%! % A lopsided closed outline at fractions of its length, and a copy of it
%! % with N points starting at fraction s, turned, scaled, moved and noisy.
%! radius = @(f) 1 + 0.25 * cos (6 * pi * f) + 0.15 * sin (4 * pi * f + 0.4);
%! outline = @(f) [radius(f) .* cos(2 * pi * f); radius(f) .* sin(2 * pi * f)];
%! turn = [cos(0.7), -sin(0.7); sin(0.7), cos(0.7)];
%! copyOf = @(N, s) 1.7 * turn * outline (mod ((0:N - 1) / N + s, 1)) ...
%!                  + 0.01 * [sin(7919 * (1:N)); cos(6007 * (1:N))] + 5;

%!test
%! % A resampled copy of 80 points starting 37% round, both ways round: the
%! % start is found within one point, nearly every point matched, and the
%! % reversed copy's match is the forward one read backwards.
%! P = outline ((0:99) / 100);
%! Q = copyOf (80, 0.37);
%! truth = mod (round (((0:99) / 100 - 0.37) * 80), 80) + 1;
%! [match, total, info] = ringmatch (P, Q);
%! apart = min (abs (match - truth), 80 - abs (match - truth));
%! assert (apart(1) <= 1 && mean (apart <= 1) >= 0.9);
%! assert (! info.reversed && info.start == match(1) && total == info.totals(1));
%! assert (info.totals(2) > 2 * total);
%! [back, backTotal, backInfo] = ringmatch (P, Q(:, end:-1:1));
%! assert (backInfo.reversed && backTotal == total);
%! assert (back, 81 - match);
%! % Without the other direction the backwards copy is not found.
%! [~, oneWay] = ringmatch (P, Q(:, end:-1:1), 'BothDirections', false);
%! assert (oneWay > 2 * total);

%!test
%! % Options reach ringalign and the descriptors; the default SearchSpan
%! % reaches every starting point; tentdiff finds the start too.
%! P = outline ((0:59) / 60);
%! Q = copyOf (50, 0.61);
%! [match, total, info] = ringmatch (P, Q, 'searchspan', 2, 'SeedCount', 3, 'Penalty', 0.2);
%! cost = absdiff (contourhist (P), contourhist (Q));
%! [expected, expectedTotal] = ringalign (cost, 0.2, 3, 2);
%! assert (info.searchSpan == 2 && ! info.reversed);
%! assert (isequal (match, expected) && total == expectedTotal);
%! [~, ~, info] = ringmatch (P, Q);
%! assert (info.searchSpan, 1 + ceil ((ceil (50 / 8) - 1) / 2));
%! [~, everyShift] = ringalign (cost, 0.1, Inf);
%! assert (info.totals(1), everyShift);
%! [match, ~, info] = ringmatch (P, Q, 'Cost', 'tentdiff', 'AngleBins', 8);
%! assert (abs (match(1) - (mod (round (-0.61 * 50), 50) + 1)) <= 1);

%!test
%! % A chiral outline and a turned, resampled copy of its mirror image: found
%! % with Mirror, not without. Each of the four forms of one copy (as it is,
%! % reversed, mirrored, mirrored and reversed) wins as the candidate that
%! % brings it back, at the same total, with match in that form's numbers.
%! chiral = @(f) (1 + 0.3 * cos (6 * pi * f) + 0.25 * sin (4 * pi * f)) ...
%!               .* [cos(2 * pi * f); sin(2 * pi * f)];
%! flipx = @(S) [-S(1, :); S(2, :)];
%! P = chiral ((0:99) / 100);
%! turn = [cos(0.7), -sin(0.7); sin(0.7), cos(0.7)];
%! Q = 1.7 * turn * chiral (mod ((0:79) / 80 + 0.37, 1)) + 5;
%! truth = mod (round (((0:99) / 100 - 0.37) * 80), 80) + 1;
%! [base, baseTotal] = ringmatch (P, Q, 'Mirror', true);
%! apart = min (abs (base - truth), 80 - abs (base - truth));
%! assert (apart(1) <= 1 && mean (apart <= 1) >= 0.9);
%! forms = {Q, false, false, base; fliplr(Q), true, false, 81 - base;
%!          flipx(Q), false, true, base; fliplr(flipx (Q)), true, true, 81 - base};
%! for k = 1:4
%!   [match, total, info] = ringmatch (P, forms{k, 1}, 'Mirror', true);
%!   assert ([info.reversed info.mirrored], [forms{k, 2:3}]);
%!   assert (total == baseTotal && isequal (match, forms{k, 4}) && info.start == match(1));
%!   candidates = [info.totals info.mirrorTotals];
%!   assert (candidates(k) == total && sum (candidates < 2 * total) == 1);
%!   [~, without] = ringmatch (P, forms{k, 1});
%!   assert ((k <= 2 && without == total) || (k > 2 && without > 2 * total));
%! end
%! % One way round: the mirror image as it runs only.
%! [~, total, info] = ringmatch (P, flipx (Q), 'Mirror', true, 'BothDirections', false);
%! assert (info.mirrored && total == baseTotal && isnan (info.totals(2)) ...
%!         && isnan (info.mirrorTotals(2)) && info.totals(1) > 2 * total);
%! % Off by default.
%! [~, ~, info] = ringmatch (P, Q);
%! assert (! info.mirrored && all (isnan (info.mirrorTotals)));

%!test
%! % Equal totals go to the first of forward, reversed, mirror forward,
%! % mirror reversed. S is exactly symmetric about the y axis, so its mirror
%! % image is S traversed the other way; B runs along a path and back, so it
%! % is its own reversal.
%! flipx = @(S) [-S(1, :); S(2, :)];
%! t = pi / 2 + 2 * pi * (1:19) / 40;
%! r = 1 + 0.3 * cos (2 * t) + 0.2 * sin (t);
%! S = [0, r .* cos(t), 0, -fliplr(r .* cos(t)); 1.2, r .* sin(t), -0.7, fliplr(r .* sin(t))];
%! path = cumsum ([0 1 0.5 -0.3 0.8 0.2 -0.9 0.4 0.7 -0.2; 0 0.2 0.9 0.6 -0.4 0.8 0.3 -0.6 0.5 0.9], 2);
%! B = [path, path(:, end - 1:-1:2)];
%! cases = {S, S, [0 1 1 0], false, false; S, fliplr(S), [1 0 0 1], true, false;
%!          B, flipx(B), [1 1 0 0], false, true};
%! for k = 1:rows (cases)
%!   [~, total, info] = ringmatch (cases{k, 1}, cases{k, 2}, 'Mirror', true);
%!   assert (([info.totals info.mirrorTotals] == 0) == logical (! cases{k, 3}));
%!   assert (total == 0 && info.reversed == cases{k, 4} && info.mirrored == cases{k, 5});
%! end

%!test
%! % 'Distance', 'inner' reaches the descriptors of both contours.
%! P = outline ((0:39) / 40);
%! Q = copyOf (36, 0.2);
%! [match, total] = ringmatch (P, Q, 'Distance', 'inner', 'BothDirections', false);
%! cost = absdiff (contourhist (P, 'Distance', 'inner'), contourhist (Q, 'Distance', 'inner'));
%! [expected, expectedTotal] = ringalign (cost, 0.1, 8, 1 + ceil ((ceil (36 / 8) - 1) / 2));
%! assert (isequal (match, expected) && total == expectedTotal);

%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Distance', 'city')
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'SoftBins', 'yes')
%!error <P must be a 2-by-n> ringmatch (ones (3, 4), rand (2, 5))
%!error id=ringmatch:invalidContour ringmatch (rand (2, 5), [rand(2, 4), [NaN; 1]])
%!error id=ringmatch:tooFewPoints ringmatch (rand (2, 5), rand (2, 2))
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Seeds', 3)
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Cost', 'l2')
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'SeedCount', 0)
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'BothDirections', 2)
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Mirror', [true true])
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'AngleBins', -1)
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Cost', 'abs')
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Cost', '')
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Pen', 0.2)
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), struct ('Penalty', 0.2))
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'SeedCount', NaN)
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'SearchSpan', '')
%!error id=ringmatch:invalidOption ringmatch (rand (2, 5), rand (2, 5), 'Penalty', true)
%!test
%! % Names in any case, the last of a name given twice, values of any
%! % numeric class, Inf seeds: the same as the plain call.
%! P = [cos(2 * pi * (0:19) / 20); sin(2 * pi * (0:19) / 20)];
%! Q = (1 + 0.2 * cos (3 * 2 * pi * (0:19) / 20)) .* P;
%! [m, t] = ringmatch (P, Q, 'Penalty', 0.3, 'SeedCount', Inf, 'Cost', 'tentdiff');
%! [m2, t2] = ringmatch (P, Q, 'penalty', 1, 'PENALTY', 0.3, 'seedcount', Inf, 'cost', 'TentDiff');
%! assert (isequal (m2, m) && isequal (t2, t));
%! [m, t] = ringmatch (P, Q, 'RadialBins', 3, 'Mirror', true);
%! [m2, t2] = ringmatch (P, Q, 'RadialBins', int8 (3), 'Mirror', 1);
%! assert (isequal (m2, m) && isequal (t2, t));
