function [match, total, info] = alignDescriptors(HP, HQ, opts)
% Aligns the descriptors HP of P with each of the candidate descriptors HQ
% of the closed contour Q that candidateDescriptors gives (empty ones are
% skipped) and keeps the cheapest, the first in HQ's order among equal
% totals. match is in Q's own point numbers whichever candidate won.
N = size(HQ{1}, 2);
% The span (opts.SearchSpan, or the default for N points) and, for each
% candidate present, the point of Q that each of its points is, by the
% library's own rules.
[span, points] = ringlibrary(N, librarySettings(opts));
if strcmp(opts.Cost, 'tentdiff')
  distance = @tentdiff;
else
  distance = @absdiff;
end
totals = NaN(1, 4);
winner = 0;
present = 0;  % candidates aligned so far: the winner's column of points
for c = 1:4
  if isempty(HQ{c})
    continue;
  end
  present = present + 1;
  [candidateMatch, totals(c)] = ringalign(distance(HP, HQ{c}), opts.Penalty, opts.SeedCount, ...
                                          span);
  if winner == 0 || totals(c) < total
    winner = c;
    column = present;
    total = totals(c);
    match = candidateMatch;
  end
end
reversed = winner == 2 || winner == 4;
% The marker of an unmatched row (4*N + 1) stays as it is.
matched = match <= N;
match(matched) = points(match(matched), column);
start = match(1);
if start > N
  start = NaN;
end
info = struct('start', start, 'reversed', reversed, 'mirrored', winner >= 3, ...
              'totals', totals(1:2), 'mirrorTotals', totals(3:4), 'searchSpan', span);
end
