function varargout = ringrerank(varargin)
%RINGRERANK  Re-rank a library's nearest shapes by their context, compiled.
%   R = RINGRERANK(T, 'Name', value, ...)
%   [idx2, score2] = RINGRERANK(idx, totals, 'Name', value, ...)
%   [idx2, score2] = RINGRERANK(queryIdx, queryTotals, graphIdx, graphTotals, 'Name', value, ...)
%
%   Two shapes of one kind tend to have the same nearest shapes: this
%   function orders each shape's library by the context it shares with
%   them first, and by its own totals after. The context of a shape is the
%   set of its k-reciprocal neighbours (the shapes j among its k nearest
%   that have it among their k nearest too), each weighted by
%   1/(1 + (t/sigma)^2) for its total t, sigma being Scale times the
%   largest finite total of the k nearest, and the weights divided by
%   their sum. Two shapes share the weighted Jaccard overlap
%   S = sum(min(v, w)) / sum(max(v, w)) of their contexts, 0 < S <= 1, and
%   where they share none, S = 0. Each further iteration does the same
%   with the k nearest of the previous round's order, weighing a neighbour
%   by 1 - S (and leaving out neighbours of S = 0). Last, the shapes that
%   share context are ordered by
%     M = (1 - TotalWeight)*S + TotalWeight*(1 - u),
%   u being the shape's total relative to the largest finite total of the
%   k nearest (1 for a shape beyond them): which shapes come first is the
%   context's choice, their order mostly the totals'. This is k-reciprocal
%   re-ranking by Jaccard overlap (Zhong et al., CVPR 2017, without its
%   query expansion), iterated; docs/design/context_rerank.md gives the
%   definition step by step.
%
%   R = RINGRERANK(T): T is a library's K-by-K table of totals,
%   RINGMATCHALL(library) (row i: shape i against each library shape;
%   smaller is nearer). R has T's size and orientation:
%     R(i, j) = -M(i, j)   where shapes i and j share context (-1 <= R < 0),
%     R(i, j) = T(i, j)    elsewhere,
%   so [~, order] = sort(R, 2) ranks each row by context first, then by
%   total, ties in library order. Which pairs share context is symmetric
%   (S(i, j) = S(j, i) exactly); with 'TotalWeight', 0, R = -S there, and
%   R(i, i) = -1 unless shape i has no reciprocal neighbour. The totals
%   part keeps T as it is.
%
%   [idx2, score2] = RINGRERANK(idx, totals): the same from a neighbour
%   graph, without the table, for libraries too large for one:
%     [idx, totals] = ringnearest(library, library, w)
%   (K-by-w, each shape's own row first, sorted as sort(T, 2) sorts:
%   increasing, ties in library order, NaN last). idx2 and score2 (K-by-w)
%   are exactly the first w columns of sort(R, 2) of the table form and
%   their values, [score2, idx2] = sort(R, 2) cut to w columns, bit for bit.
%   Time and memory grow with K times a power of w (K*w^3 at most),
%   never with K^2.
%
%   [idx2, score2] = RINGRERANK(queryIdx, queryTotals, graphIdx, graphTotals):
%   new queries against a library, from each query's w nearest library
%   shapes ([queryIdx, queryTotals] = ringnearest(queries, library, w))
%   and the library's graph as above, computed once (RINGPREPARE keeps it
%   with 'Neighbours', w: L.neighbourIdx, L.neighbourTotals). The library's
%   context is the library's alone; a query joins the context of library
%   shape j where its total to j is at most that of j's k-th nearest (in
%   later rounds, where its key -S is at most that of j's k-th), as if it
%   were one of j's neighbours. idx2 and score2 (Q-by-w) order the
%   library for each query as a row of R. A library shape given as a query
%   gets its own row of R where T is symmetric and no keys tie at the k-th
%   neighbour (in the library a tie goes by library order, a query counts
%   as coming first); RINGMATCHALL's tables are nearly symmetric, and most
%   members' rows come out the same (docs/design/context_rerank.md); a
%   library member's own row is the graph form's. A query outside the
%   library that no library shape would take among its k nearest shares
%   no context: it gets its w nearest as they are, score2 = queryTotals.
%
%   Options (names in any case):
%     'Neighbours'  k, the nearest shapes each shape's context is drawn
%                   from, the shape itself included (as ringnearest's
%                   own row holds it): default 11; at most K or the
%                   graph's width w (with queries, the smaller of their
%                   width and the graph's): a larger k is taken as that.
%                   'Neighbors' is the same.
%     'Iterations'  rounds of re-ranking, 1 to 100: default 2.
%     'Scale'       sigma as a multiple of the largest finite total of the
%                   k nearest (of 1 - S in later rounds): default 1, any
%                   finite number above 0.
%     'TotalWeight' how much of the order within the shared context comes
%                   from the totals: default 0.8, at least 0 and below 1.
%   The defaults lift every set measured (docs/performance.md: the scores
%   with their protocol). k near the size of a class works best: with
%   classes of about 20, 'Neighbours', 20 did better than the default.
%
%   Entries: totals are >= 0, +Inf or NaN. An entry of Inf or NaN is no
%   one's neighbour (it takes no part in any context); in R it stays as it
%   is unless the two shapes share context through others, and sort puts
%   NaN after every number. A shape whose own total is NaN or Inf is left
%   out of its own context.
%
%   Exactness: the weights, sums and overlaps are fixed sequences of
%   + - * / in a fixed order (sums in increasing library index), with no
%   library function: R, idx2 and score2 are the same bits on every
%   platform and instruction set.
%
%   Time: docs/performance.md. The table form spends most of it selecting
%   each row's k nearest; a query call runs the library's rounds again,
%   then each query's. Memory: R (K*K) for the table form, otherwise about
%   40*K*w bytes beside the outputs.
%   Nothing is printed. The module keeps no state and starts no threads,
%   so it is safe in parfor and in parallel Octave workers.
%
%   Errors (identifier: raised when):
%     ringrerank:notEnoughInputs  no input.
%     ringrerank:tooManyOutputs   more than one output of the table form,
%                                 more than two of the graph forms.
%     ringrerank:invalidInputs    not 1, 2 or 4 arrays before the options.
%     ringrerank:invalidOption    an unknown option name, a name without
%                                 a value, or a value out of its range.
%     ringrerank:invalidTable     T is not a real, full, square double
%                                 matrix, or holds a negative entry.
%     ringrerank:invalidGraph     idx and totals (graphIdx, graphTotals)
%                                 differ in size, are not real full double
%                                 matrices, hold an index outside 1 .. K
%                                 (K their rows) or twice in a row, a
%                                 negative total, or a row not sorted as
%                                 sort(T, 2) sorts; or have more columns
%                                 than rows.
%     ringrerank:invalidQueries   the same for queryIdx and queryTotals
%                                 (indices into the graph's library).
%     ringrerank:tooLarge         an input has more than 2^31 - 1 rows or
%                                 columns.
%     ringrerank:outOfMemory      the host cannot allocate the outputs, or
%                                 (Octave) its copies of them on return.
%
%   Example:
%     % Two kinds of points on a line: the context puts each kind first.
%     x = [0 1 2 3 10 11 12 13];
%     T = abs(x' - x);
%     R = ringrerank(T, 'Neighbours', 4);
%     [~, order] = sort(R, 2);
%     sort(order(1, 1:4))   % 1 2 3 4: the first kind
%
%   See also RINGMATCHALL, RINGNEAREST, RINGMATCH.

error('ringrerank:notBuilt', ['ringrerank: the MEX module is not built or not ' ...
      'on the path; run build_modules, or make build, and add its folder.']);
end

%!shared T, K
%! x = [0 1 2 3 10 11 12 13 30 31.5 33];
%! T = abs (x' - x) + 0.25 * mod ((1:11)' * (1:11), 3);
%! K = numel (x);

%!test
%! % The graph form gives the table form's first columns, bit for bit, for
%! % every width, number of neighbours and of iterations.
%! for it = 1:3
%!   for k = [1 3 5]
%!     R = ringrerank (T, 'Neighbours', k, 'Iterations', it);
%!     assert (size (R), [K K]);
%!     assert (class (R), 'double');
%!     [s, o] = sort (R, 2);
%!     [ts, to] = sort (T, 2);
%!     for w = [k 7 K]
%!       [i2, s2] = ringrerank (to(:, 1:w), ts(:, 1:w), 'Neighbours', k, 'Iterations', it);
%!       assert (i2, o(:, 1:w));
%!       assert (s2, s(:, 1:w));
%!     end
%!   end
%! end

%!test
%! % A library member given as a query ranks as its row of the table, on a
%! % symmetric table; a far query shares no context and keeps its order.
%! Ts = min (T, T');
%! R = ringrerank (Ts, 'Neighbours', 4);
%! [s, o] = sort (R, 2);
%! [ts, to] = sort (Ts, 2);
%! w = 6;
%! [qi, qs] = ringrerank (to(:, 1:w), ts(:, 1:w), to(:, 1:w), ts(:, 1:w), 'Neighbours', 4);
%! assert (qi, o(:, 1:w));
%! assert (qs, s(:, 1:w));
%! far = 100 + (1:w);
%! [qi, qs] = ringrerank (to(1, 1:w), far, to(:, 1:w), ts(:, 1:w), 'Neighbours', 4);
%! assert (qi, to(1, 1:w));
%! assert (qs, far);

%!test
%! % Context ahead of totals, shared both ways; without the totals' weight
%! % S itself, symmetric, 1 on the diagonal. NaN and Inf are no one's
%! % neighbours, and stay as they are without shared context.
%! R = ringrerank (T, 'Neighbours', 4);
%! C = R < 0;
%! assert (C, C');
%! assert (R(!C), T(!C));
%! S = ringrerank (T, 'Neighbours', 4, 'TotalWeight', 0);
%! assert (S < 0, C);
%! assert (S(C), S'(C'));
%! assert (all (diag (S) == -1));
%! Tn = T;
%! Tn(1, 9:11) = NaN;
%! Tn(2, :) = Inf;
%! Tn(2, 2) = 0;
%! Rn = ringrerank (Tn, 'Neighbours', 4);
%! assert (all (isnan (Rn(1, 9:11))));
%! assert (all (Rn(2, 3:end) == Inf) && Rn(2, 2) == -1);

%!test
%! % From contours: the graph of ringnearest gives the first columns of
%! % the re-ranked table of ringmatchall.
%! t = 2 * pi * (0:39) / 40;
%! circle = [cos(t); sin(t)];
%! star = (1 + 0.4 * [cos(5 * t); cos(5 * t)]) .* circle;
%! shapes = {circle, star, 2 * star(:, [11:40 1:10]), 3 * circle, ...
%!           circle .* [1.2; 1], star(:, end:-1:1)};
%! T = ringmatchall (shapes, 'Workers', 1, 'Progress', false);
%! [idx, totals] = ringnearest (shapes, shapes, 4, 'Workers', 1, 'Progress', false);
%! [s, o] = sort (ringrerank (T, 'Neighbours', 3), 2);
%! [i2, s2] = ringrerank (idx, totals, 'Neighbours', 3);
%! assert (i2, o(:, 1:4));
%! assert (s2, s(:, 1:4));

%!test
%! % Empty inputs give empty outputs.
%! assert (size (ringrerank (zeros (0, 0))), [0 0]);
%! [i2, s2] = ringrerank (zeros (0, 0), zeros (0, 0));
%! assert (size (i2), [0 0]);

%!error id=ringrerank:notEnoughInputs ringrerank ()
%!error id=ringrerank:invalidTable ringrerank ([0 1; 1 0; 2 2])
%!error id=ringrerank:invalidTable ringrerank ([0 -1; 1 0])
%!error id=ringrerank:invalidTable ringrerank (single ([0 1; 1 0]))
%!error id=ringrerank:invalidOption ringrerank ([0 1; 1 0], 'Neighbours')
%!error id=ringrerank:invalidOption ringrerank ([0 1; 1 0], 'Neighbours', 0)
%!error id=ringrerank:invalidOption ringrerank ([0 1; 1 0], 'Iterations', 1.5)
%!error id=ringrerank:invalidOption ringrerank ([0 1; 1 0], 'Scale', Inf)
%!error id=ringrerank:invalidOption ringrerank ([0 1; 1 0], 'TotalWeight', 1)
%!error id=ringrerank:invalidOption ringrerank ([0 1; 1 0], 'Colour', 1)
%!error id=ringrerank:invalidInputs ringrerank ([1 2; 2 1], [0 1; 0 1], [1 2; 2 1])
%!error id=ringrerank:invalidGraph ringrerank ([1 2; 2 1], [0 1; 0 1; 0 1])
%!error id=ringrerank:invalidGraph ringrerank ([1 3; 2 1], [0 1; 0 1])
%!error id=ringrerank:invalidGraph ringrerank ([1 1; 2 1], [0 1; 0 1])
%!error id=ringrerank:invalidGraph ringrerank ([1 2; 2 1], [1 0; 0 1])
%!error id=ringrerank:invalidGraph ringrerank ([2 1; 2 1], [0 0; 0 1])
%!error id=ringrerank:invalidQueries ringrerank ([3 1], [0 1], [1 2; 2 1], [0 1; 0 1])
%!error id=ringrerank:tooManyOutputs [a, b] = ringrerank ([0 1; 1 0])
%!error id=ringrerank:tooManyOutputs [a, b, c] = ringrerank ([1 2; 2 1], [0 1; 0 1])
