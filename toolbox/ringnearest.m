function [idx, totals, info] = ringnearest(queries, library, k, varargin)
%RINGNEAREST  The k nearest shapes of a library, exactly, for each query.
%   [idx, totals, info] = RINGNEAREST(queries, library, k)
%   [idx, totals, info] = RINGNEAREST(queries, library, k, 'Name', value, ...)
%
%   For each query contour, the k library contours with the smallest
%   RINGMATCH totals, in increasing order of total, ties in library order:
%   exactly the first k columns of sorting each row of
%   RINGMATCHALL(queries, library), as
%     [sorted, order] = sort(T, 2); order(:, 1:k)
%   gives them, bit for bit. It aligns far fewer pairs than the table:
%   each query's library shapes are tried in the order of a lower bound of
%   their totals, and a pair is given up as soon as a bound (from coarser
%   descriptors, their bins merged; from the cost matrix's least costs; or
%   the shift search's own) shows that it cannot come before the k-th
%   nearest found so far (docs/design/nearest_bounds.md). Every contour is described
%   once; the queries run in parallel as RINGMATCHALL's rows do.
%
%   Inputs:
%     queries  cell array of Q closed contours (2-by-n real matrices of
%              n >= 3 points, as RINGMATCH takes them).
%     library  cell array of K closed contours, or a library prepared by
%              RINGPREPARE (its K shapes described already): then only
%              the queries are described, with the library's options,
%              and the results are bit for bit those with its contours.
%              queries may be a prepared library too (its shapes as
%              they run), as in RINGNEAREST(L, L, w).
%     k        how many nearest shapes: a whole number >= 1, or Inf. A k
%              above K gives all K, sorted (k is clamped to K).
%
%   Options (names in any case): RINGMATCH's options ('Penalty',
%   'SeedCount', 'SearchSpan', 'Cost', 'BothDirections', 'Mirror',
%   'RadialBins', 'AngleBins', 'RadialRange', 'Distance', 'SoftBins'), the
%   same for the queries and the library, and RINGMATCHALL's 'Workers',
%   'Progress', 'Cluster', 'ClusterFiles' and 'SplitLibrary' (see there; the
%   progress counts queries). With 'SplitLibrary', each server holds a part
%   of the library and finds each query's k nearest in it; the parts'
%   nearest (numbered in the whole library) are merged into the whole
%   library's, ties in library order, bit for bit those of one call. With
%   a prepared library its own options are the defaults, and any of
%   RINGMATCH's options given must have the values it was prepared with.
%
%   Outputs (min(k, K) columns, one row per query):
%     idx     Q-by-min(k, K): the library indices of the nearest shapes,
%             nearest first.
%     totals  Q-by-min(k, K): their RINGMATCH totals, increasing along each
%             row (a NaN total, which these descriptors do not give, would
%             come last).
%     info    struct with the fields
%               start     Q-by-min(k, K): the point of the library shape
%                         matched with the query's first point (NaN when
%                         unmatched);
%               reversed  Q-by-min(k, K) logical: the library shape (or
%                         its mirror image) won traversed the other way;
%               mirrored  Q-by-min(k, K) logical: its mirror image won
%                         (only with Mirror);
%               workers   the number of workers used;
%               engine    'parfor', 'parcellfun', 'netcellfun' or
%                         'serial'.
%             The totals of both directions of a pair come from RINGMATCH.
%   RINGRERANK re-ranks these by context: the library's own graph
%   ringnearest(library, library, w) with RINGRERANK(idx, totals), new
%   queries with RINGRERANK(idx, totals, graphIdx, graphTotals).
%
%   Memory: the outputs hold Q*min(k, K) entries of 26 bytes (idx, totals
%   and start in doubles, two logicals), never the Q-by-K table; a result
%   that does not fit in the free memory is refused before anything runs
%   (ringnearest:outOfMemory). The descriptors take 480 bytes per point
%   and candidate of every contour (default bins), and each worker holds
%   the library's (with 'SplitLibrary', its server's part), and during a
%   compiled call its coarse copies in 16-bit integers (144 bytes per
%   point and candidate). Times, beside
%   RINGMATCHALL's sorted table: docs/performance.md. Nothing is returned
%   before the last query is done.
%
%   Errors (identifier: raised when):
%     ringnearest:invalidShapes   queries or library is not a cell array
%                                 or a prepared library.
%     ringnearest:invalidContour  a contour is not a 2-by-n real matrix,
%                                 holds NaN or Inf, or all its points
%                                 coincide.
%     ringnearest:tooFewPoints    a contour has fewer than 3 points.
%     ringnearest:invalidK        k is not a whole number >= 1 or Inf
%                                 (a logical true is not 1).
%     ringnearest:invalidOption   an unknown option name, a name without a
%                                 value, or a value out of its range.
%     ringnearest:outOfMemory     the outputs do not fit in the memory.
%     ringnearest:preparedMismatch  an option given differs from the one
%                                 the prepared library was made with.
%     ringnearest:preparedVersion   the prepared library is of another
%                                 version of its format.
%     ringnearest:preparedCorrupted the prepared library was altered since
%                                 it was made (its checksum or fields).
%     ringnearest:clusterSetup    a server of 'Cluster' cannot run the rows.
%     ringnearest:lostServer      a server of 'Cluster' was lost during the
%                                 call, or the connections are closed since:
%                                 run pconnect again and repeat the call
%                                 (nothing was returned or half-written).
%   Warnings (identifier: given when):
%     ringnearest:noParallelEngine  more than one worker asked for where
%                                   no engine is installed.
%     ringnearest:mixedPointCounts  the contours do not all have the same
%                                   number of points.
%
%   Example:
%     t = 2*pi*(0:49)/50;
%     circle = [cos(t); sin(t)];
%     star = (1 + 0.4*[cos(5*t); cos(5*t)]) .* circle;
%     library = {circle, star, 2*star(:, [11:50 1:10]), 3*circle};
%     [idx, totals] = ringnearest({1.5*star}, library, 2, 'Workers', 1)
%     % idx = [2 3]: the two stars, nearest first
%
%   See also RINGPREPARE, RINGMATCHALL, RINGRERANK, RINGMATCH, RINGLIBRARY,
%   CONTOURHIST.

if nargin < 3
  error('ringnearest:invalidK', 'ringnearest: give queries, library and k.');
end
[table, engine] = libraryTable('ringnearest', {'queries', 'library'}, {queries, library}, k, ...
                               varargin);
idx = table.idx;
totals = table.total;
info = struct('start', table.start, 'reversed', table.reversed, 'mirrored', table.mirrored, ...
              'workers', engine.workers, 'engine', engine.name);
end

%!shared shapes
%! % Two classes, each three times: turned, scaled, started elsewhere, one
%! % traversed the other way; and an exact duplicate (equal totals).
%! at = @(n, s) 2 * pi * mod ((0:n - 1) / n + s, 1);
%! blob = @(t) (1 + 0.25 * cos (3 * t) + 0.15 * sin (2 * t + 0.4)) .* [cos(t); sin(t)];
%! star = @(t) (1 + 0.3 * cos (5 * t)) .* [cos(t); sin(t)];
%! turn = [cos(2), -sin(2); sin(2), cos(2)];
%! shapes = {blob(at (40, 0)), star(at (40, 0)), 3 * turn * blob(at (40, 0.3)), ...
%!           fliplr(0.5 * turn * star(at (40, 0.6))), star(at (40, 0.25))};
%! shapes{end + 1} = shapes{2};

%!test
%! % The first k of each sorted row of the table, for every k, ties (the
%! % duplicate) in library order; k above the library clamps.
%! [T, all] = ringmatchall (shapes, 'Workers', 1);
%! [sorted, order] = sort (T, 2);
%! for k = [1 3 6 9 Inf]
%!   [idx, totals, info] = ringnearest (shapes, shapes, k, 'Workers', 1);
%!   kk = min (k, 6);
%!   assert (isequal (idx, order(:, 1:kk)) && isequal (totals, sorted(:, 1:kk)));
%!   at = sub2ind ([6 6], repmat ((1:6)', 1, kk), idx);
%!   assert (isequaln (info.start, all.start(at)) && isequal (info.reversed, all.reversed(at)));
%! end
%! assert (idx(2, 1:2), [2 6]);   % itself and its duplicate, both at 0

%!test
%! % The descriptor options reach the bounds' descriptors too: soft bins
%! % (shares that are not multiples of 1/(n - 1)) and inner distances.
%! for options = {{'SoftBins', true}, {'Distance', 'inner', 'SoftBins', true}}
%!   T = ringmatchall (shapes, 'Workers', 1, options{1}{:});
%!   [sorted, order] = sort (T, 2);
%!   [idx, totals] = ringnearest (shapes, shapes, 3, 'Workers', 1, options{1}{:});
%!   assert (isequal (idx, order(:, 1:3)) && isequal (totals, sorted(:, 1:3)));
%! end

%!test
%! % Empty sides.
%! [idx, totals, info] = ringnearest ({}, shapes, 3, 'Workers', 1);
%! assert (size (idx), [0 3]);
%! [idx, totals] = ringnearest (shapes(1:2), {}, 3, 'Workers', 1);
%! assert (size (idx), [2 0]);

%!error id=ringnearest:invalidShapes ringnearest (rand (2, 5), {rand(2, 5)}, 1)
%!error id=ringnearest:invalidK ringnearest ({rand(2, 5)}, {rand(2, 5)}, 0)
%!error id=ringnearest:invalidK ringnearest ({rand(2, 5)}, {rand(2, 5)}, 1.5)
%!error id=ringnearest:invalidK ringnearest ({rand(2, 5)}, {rand(2, 5)}, true)
%!error id=ringnearest:invalidK ringnearest ({rand(2, 5)}, {rand(2, 5)})
%!error id=ringnearest:invalidOption ringnearest ({rand(2, 5)}, {rand(2, 5)}, 1, 'Workers', 0)
%!error id=ringnearest:invalidOption ringnearest ({rand(2, 5)}, {rand(2, 5)}, 1, 'SplitLibrary', 1)
%!error id=ringnearest:tooFewPoints ringnearest ({rand(2, 5)}, {rand(2, 2)}, 1)
%!error <library\{2\} must be a 2-by-n real> ringnearest ({rand(2, 5)}, {rand(2, 5), complex(rand(2, 5))}, 1)
%!error <library\{3\} must be a 2-by-n real> ringnearest ({rand(2, 5)}, {rand(2, 5), rand(2, 4), sparse(rand(2, 5))}, 1)
%!error <all points of library\{2\} coincide> ringnearest ({rand(2, 5)}, {rand(2, 5), ones(2, 4)}, 1)
%!error <queries\{2\} holds NaN> ringnearest ({rand(2, 5), [0 1 NaN; 0 0 1]}, {rand(2, 5)}, 1)
%!test
%! % Contours of other classes are taken as their double values.
%! library = {[0 4 4 0; 0 0 2 2], [0 3 0; 0 0 3], [0 2 2 1 0; 0 0 2 3 2]};
%! [idx, totals] = ringnearest ({[0 4 4 0; 0 0 3 3]}, library, 3, 'Workers', 1);
%! [idx8, totals8] = ringnearest ({int8([0 4 4 0; 0 0 3 3])}, ...
%!                               cellfun (@int16, library, 'UniformOutput', false), 3, 'Workers', 1);
%! assert (isequal (idx8, idx) && isequal (totals8, totals));
