function varargout = ringalign(varargin)
%RINGALIGN  Align a sequence of points with a closed sequence of points.
%   [match, total] = RINGALIGN(cost, penalty)
%   [match, total] = RINGALIGN(cost, penalty, seedCount)
%   [match, total] = RINGALIGN(cost, penalty, seedCount, searchSpan)
%
%   Aligns the M rows of cost (the points of a first sequence) with its N
%   columns (the points of a second, closed sequence) by dynamic time
%   warping: the path runs from cell (1, 1) to cell (M, N), every step moves
%   to the next row, the next column or both, and costs the cells it visits
%   plus penalty for each step that stays in its row or its column. Because
%   the second sequence is closed, any column can be its first: the search
%   tries the shifts around seedCount evenly spaced seeds, each with its
%   searchSpan - 1 nearest shifts on either side, and keeps the cheapest
%   (the first evaluated among equals).
%
%   Inputs:
%     cost        M-by-N real full double matrix, M >= 1, N >= 1; never
%                 modified.
%     penalty     step penalty; its first element is used (any real numeric
%                 or logical class).
%     seedCount   number of seeds, default 1; rounded by adding 0.5 and
%                 truncating toward zero; above N counts as N; below 1 means
%                 no shift is tried.
%     searchSpan  neighbourhood size, default 1; rounded the same way; below
%                 2 means no neighbours; above N + 1 acts as N + 1, which
%                 already reaches every shift on both sides.
%   With seedCount and searchSpan both 1 after rounding, the unshifted
%   matrix is aligned once. Otherwise the shift search runs (also for one
%   seed without neighbours). Rounded values beyond the signed 32-bit range
%   saturate to it, so seedCount = Inf tries every shift and -Inf none.
%   Inputs after the fourth are ignored.
%
%   Outputs:
%     match   1-by-M row: for each row of cost, the 1-based column matched to
%             it (the smallest column of the path in that row), in the
%             columns of the unshifted cost; 4*N + 1 for an unmatched row.
%     total   1-by-1: the total cost of the accepted alignment; 4000*N when
%             the search accepts no shift.
%   A row is unmatched when the alignment's total reached 1e8 (the backtrace
%   is then skipped), or when the search accepted no shift (no seeds, or no
%   window total below 4000*N); then every row holds 4*N + 1. NaN costs or a
%   NaN penalty are compared as they are (a comparison with NaN is false);
%   the call always returns.
%
%   Messages printed to the command window, exactly as shown, with no line
%   break added:
%     'Terminate without computing C,  T=<total>' (total with six decimals)
%         when an alignment's total is 1e8 or more; a search prints it for
%         every such window, so several run together on one line.
%     'links[pt1,pt2]=<code>, FAILED!!' if the backtrace ever met a bad link
%         code (the alignment always writes valid ones, so this does not
%         occur).
%     '\n\tId_best=-1 !!!!!!!\n' once when the search accepts no shift.
%
%   Errors (identifier: raised when):
%     ringalign:notEnoughInputs    fewer than two inputs.
%     ringalign:tooManyOutputs     more than two outputs requested.
%     ringalign:invalidCost        cost is not a real, full, 2-D double
%                                  matrix (another class, complex, sparse,
%                                  N-D).
%     ringalign:emptyCost          cost has no rows or no columns.
%     ringalign:tooLarge           cost has more than 536870911 columns (the
%                                  unmatched marker 4*N must fit in 32 bits)
%                                  or a dimension beyond 2^31 - 1.
%     ringalign:invalidPenalty     penalty is empty, complex, or not numeric
%                                  or logical.
%     ringalign:invalidSeedCount   seedCount is empty, complex, not numeric
%                                  or logical, or NaN.
%     ringalign:invalidSearchSpan  searchSpan is empty, complex, not numeric
%                                  or logical, or NaN.
%     ringalign:outOfMemory        the working buffers (about 12*M*N bytes,
%                                  28*M*N with the search) or the outputs
%                                  cannot be allocated; everything
%                                  allocated is released first.
%
%   Example:
%     P = randn(12, 20);  Q = P(:, [8:20 1:7]);   % Q is P starting at point 8
%     [match, total] = ringalign(absdiff(P, Q), 0.1, 4, 4)
%     % match = [14:20 1:13], total = 0
%
%   See also ABSDIFF, TENTDIFF.

% This file holds the help text; the function itself is the MEX module of the
% same name, which takes precedence when it sits in the same folder.
error('ringalign:notBuilt', ['ringalign: the MEX module is not built or not ' ...
      'on the path; run build_modules, or make build, and add its folder.']);
end

%!test
%! % The example of the help text.
%! P = randn (12, 20);  Q = P(:, [8:20 1:7]);
%! [match, total] = ringalign (absdiff (P, Q), 0.1, 4, 4);
%! assert (match, [14:20 1:13]);
%! assert (total, 0);

%!test
%! % Direct path: every row matched to a column, the total a 1-by-1 double.
%! [match, total] = ringalign ([0 0 0 1; 0 0 0 0; 0 1 4 1; 0 0 0 0], 1);
%! assert (match, [1 3 4 4]);
%! assert (total, 3);
%! assert (ringalign (7, 0), 1);

%!test
%! % Unmatched rows hold 4*N + 1, and the messages are printed as documented.
%! out = evalc ('[match, total] = ringalign (1e8, 1);');
%! assert (out, 'Terminate without computing C,  T=100000000.000000');
%! assert ([match total], [5 1e8]);
%! out = evalc ('[match, total] = ringalign (rand (3, 4), 0.5, 0, 3);');
%! assert (out, sprintf ('\n\tId_best=-1 !!!!!!!\n'));
%! assert (match, [17 17 17]);
%! assert (total, 16000);

%!error <at least 2 inputs> ringalign (1)
%!error id=ringalign:notEnoughInputs ringalign ()
%!error id=ringalign:tooManyOutputs [a, b, c] = ringalign (1, 1)
%!error id=ringalign:invalidCost ringalign (single (1), 1)
%!error id=ringalign:invalidCost ringalign (sparse (1), 1)
%!error id=ringalign:emptyCost ringalign (zeros (0, 3), 1)
%!error id=ringalign:invalidPenalty ringalign (1, [])
%!error id=ringalign:invalidSeedCount ringalign (1, 1, NaN)
%!error id=ringalign:invalidSearchSpan ringalign (1, 1, 2, 'a')
