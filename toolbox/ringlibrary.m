%RINGLIBRARY  Match query descriptors against a library of shapes, compiled.
%   [T, start, reversed, mirrored] = RINGLIBRARY(HQ, queryCounts, HL, libraryCounts, settings)
%   [idx, totals, start, reversed, mirrored] = RINGLIBRARY(HQ, queryCounts, HL, libraryCounts, settings, k)
%   [searchSpan, points] = RINGLIBRARY(libraryCounts, settings)
%
%   The compiled loop under RINGMATCHALL and RINGNEAREST: for every query,
%   what RINGMATCH gives against every library shape, from the shapes'
%   CONTOURHIST descriptors, bit for bit. For each pair it builds the cost
%   matrix of each candidate of the library shape with ABSDIFF's or
%   TENTDIFF's kernel, runs RINGALIGN's search on it (or its direct
%   alignment, when seedCount and searchSpan are both 1), and keeps the
%   cheapest candidate, the first of equal totals. A later candidate's
%   search stops as soon as it cannot beat the best so far, so a call
%   returns only each pair's winning total; RINGMATCH's info.totals, which
%   holds every direction's total, comes from RINGMATCH itself.
%   With k, only the k nearest shapes of each query: tried in the order of
%   a lower bound of their totals, and ruled out as soon as a bound (from
%   cost matrices of the descriptors in 16-bit integers, one with bins
%   merged in groups of 5 and one of single bins, and from the latter's
%   alignment; from the full cost matrix's least entries; or the search's
%   own) shows they cannot come before the k-th nearest so far
%   (docs/design/nearest_bounds.md).
%   The result is exactly the first k of the full row sorted by total, ties
%   in library order.
%   With only libraryCounts and settings, the rules by which the other
%   forms match each library shape, which RINGMATCH takes from here too: the
%   searchSpan its pairs are searched with, and the point numbers of its
%   candidates.
%
%   Inputs:
%     HQ             R-by-sum(queryCounts) double: the descriptors of the
%                    queries (CONTOURHIST's columns), one query after
%                    another.
%     queryCounts    the queries' point counts (a vector; may be empty).
%     HL             R-by-(sum(libraryCounts) * C) double: for each library
%                    shape in turn, the descriptors of its C candidates, in
%                    preference order: the shape as it runs, then (with
%                    bothDirections) traversed the other way, then (with
%                    mirror) the same of its mirror image [-x; y].
%     libraryCounts  the library shapes' point counts.
%     settings       [penalty seedCount searchSpan tentdiff bothDirections
%                    mirror]: RINGMATCH's Penalty and SeedCount, its
%                    SearchSpan (NaN for its default, chosen per library
%                    shape), 1 for TENTDIFF costs (0: ABSDIFF), and which
%                    candidates HL holds (C = (1 + bothDirections) *
%                    (1 + mirror)).
%     k              neighbours per query: a whole number >= 1, or Inf;
%                    more than the library holds gives every shape.
%
%   Outputs (one row per query):
%     T          Q-by-K totals, as RINGMATCH's total of each pair.
%     idx        Q-by-min(k, K): the nearest library shapes, 1-based, in
%                increasing total, ties in library order.
%     totals     their totals.
%     start      the library shape's point matched with the query's first
%                point (NaN when unmatched).
%     reversed   logical: the reversed candidate won.
%     mirrored   logical: a mirrored candidate won.
%     searchSpan 1-by-K: each library shape's searchSpan, as RINGALIGN is
%                given it: settings' searchSpan, or RINGMATCH's default
%                for the shape's N points, 1 + ceil((ceil(N / seeds) - 1) /
%                2) with seeds = min(seedCount, N).
%     points     sum(libraryCounts)-by-C: for each library shape in turn
%                (its N rows), column c the shape's point that each point
%                of candidate c is: 1:N, or N:-1:1 for a reversed one
%                (mirroring keeps numbers).
%
%   Memory: the outputs, Q-by-K (or Q-by-k) entries each, are allocated
%   before the work starts; besides them a call holds four tables of
%   (largest query) x (largest shape) cells and the 16-bit copies of the
%   descriptors, 0.3 times the size of HL (bins merged in groups of 5, and
%   single bins). HQ and HL are read in place, never copied.
%
%   Errors (identifier: raised when):
%     ringlibrary:notEnoughInputs     fewer than 5 inputs (other than 2).
%     ringlibrary:tooManyOutputs      more outputs than the form has.
%     ringlibrary:invalidDescriptors  HQ or HL is not a real, full double
%                                     matrix.
%     ringlibrary:rowMismatch         HQ and HL differ in rows.
%     ringlibrary:invalidCounts       a count is not a whole number of at
%                                     least 1.
%     ringlibrary:countMismatch       the counts do not add up to the
%                                     descriptors' columns.
%     ringlibrary:invalidSettings     settings is not 6 values as above.
%     ringlibrary:invalidK            k is not a whole number >= 1 or Inf
%                                     (a logical true is not 1).
%     ringlibrary:tooLarge            an input has more than 2^31 - 1 rows
%                                     or columns.
%     ringlibrary:outOfMemory         the outputs cannot be allocated.
%
%   Example:
%     t = 2*pi*(0:59)/60;
%     P = [cos(t) + 0.3*cos(2*t); sin(t)];
%     Q = 2 * P(:, [31:-1:1 60:-1:32]);                % backwards
%     HL = [contourhist(Q), contourhist(Q(:, end:-1:1))];
%     T = ringlibrary(contourhist(P), 60, HL, 60, [0.1 8 NaN 0 1 0]);
%     [~, total] = ringmatch(P, Q);
%     isequal(T, total)
%     % true
%
%   See also RINGMATCHALL, RINGNEAREST, RINGMATCH, CONTOURHIST.

%!shared shapes, H, HL, counts, settings
%! t = @(n, s) 2 * pi * mod ((0:n - 1) / n + s, 1);
%! blob = @(a) (1 + 0.25 * cos (3 * a) + 0.15 * sin (2 * a + 0.4)) .* [cos(a); sin(a)];
%! star = @(a) (1 + 0.3 * cos (5 * a)) .* [cos(a); sin(a)];
%! shapes = {blob(t (30, 0)), star(t (25, 0.3)), fliplr(blob (t (28, 0.5))), star(t (30, 0.1))};
%! H = cellfun (@contourhist, shapes, 'UniformOutput', false);
%! back = cellfun (@(S) contourhist (S(:, end:-1:1)), shapes, 'UniformOutput', false);
%! HL = reshape ([H; back], 1, []);
%! HL = [HL{:}];
%! counts = cellfun (@(S) size (S, 2), shapes);
%! settings = [0.1 8 NaN 0 1 0];

%!test
%! % Every pair as ringmatch gives it; the nearest form is the sorted row.
%! [T, start, reversed, mirrored] = ringlibrary ([H{:}], counts, HL, counts, settings);
%! for i = 1:4
%!   for j = 1:4
%!     [~, total, info] = ringmatch (shapes{i}, shapes{j});
%!     assert (T(i, j) == total && start(i, j) == info.start && reversed(i, j) == info.reversed);
%!   end
%! end
%! assert (islogical (reversed) && ! any (mirrored(:)));
%! [idx, totals, s, r] = ringlibrary ([H{:}], counts, HL, counts, settings, 2);
%! [sorted, order] = sort (T, 2);
%! assert (idx, order(:, 1:2));
%! assert (totals, sorted(:, 1:2));
%! [idx, totals] = ringlibrary ([H{:}], counts, HL, counts, settings, Inf);
%! assert (idx, order);

%!test
%! % Empty sides.
%! assert (size (ringlibrary (zeros (60, 0), [], HL, counts, settings)), [0 4]);
%! assert (size (ringlibrary (H{1}, 30, zeros (60, 0), [], settings)), [1 0]);
%! assert (size (ringlibrary (H{1}, 30, zeros (60, 0), [], settings, 3)), [1 0]);

%!test
%! % The rules form: the default span per shape (or the option), and the
%! % candidates' points, reversed ones backwards.
%! [span, points] = ringlibrary ([60 7 1], [0.1 8 NaN 0 1 0]);
%! assert (span, [1 + ceil((ceil (60 / 8) - 1) / 2), 1, 1]);
%! assert (points, [1:60, 1:7, 1; 60:-1:1, 7:-1:1, 1]');
%! assert (ringlibrary ([60 7], [0.1 8 5 0 0 1]), [5 5]);
%! [~, points] = ringlibrary (4, [0.1 8 NaN 0 0 1]);
%! assert (points, [1:4; 1:4]');

%!error id=ringlibrary:notEnoughInputs ringlibrary (1, 1, 1, 1)
%!error id=ringlibrary:rowMismatch ringlibrary (ones (3, 2), 2, ones (4, 2), 2, [0.1 8 NaN 0 0 0])
%!error id=ringlibrary:countMismatch ringlibrary (ones (3, 2), 2, ones (3, 2), 2, [0.1 8 NaN 0 1 0])
%!error id=ringlibrary:invalidCounts ringlibrary (ones (3, 2), 2, ones (3, 2), 1.5, [0.1 8 NaN 0 0 0])
%!error id=ringlibrary:invalidSettings ringlibrary (ones (3, 2), 2, ones (3, 2), 2, [0.1 8 NaN 0 0])
%!error id=ringlibrary:invalidSettings ringlibrary (ones (3, 2), 2, ones (3, 2), 2, [NaN 8 NaN 0 0 0])
%!error id=ringlibrary:invalidK ringlibrary (ones (3, 2), 2, ones (3, 2), 2, [0.1 8 NaN 0 0 0], 0)
%!error id=ringlibrary:invalidDescriptors ringlibrary ({1}, 2, ones (3, 2), 2, [0.1 8 NaN 0 0 0])
