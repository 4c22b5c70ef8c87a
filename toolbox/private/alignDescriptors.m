function [match, total, info] = alignDescriptors(HP, HQ, opts)
% Aligns the descriptors HP of P with each of the candidate descriptors HQ
% of the closed contour Q that candidateDescriptors gives (empty ones are
% skipped) and keeps the cheapest, the first in HQ's order among equal
% totals. match is in Q's own point numbers whichever candidate won.
N = size(HQ{1}, 2);
span = opts.SearchSpan;
if isempty(span)
  % The least span whose neighbourhoods reach every shift between the seeds,
  % which lie at most ceil(N / seeds) apart.
  seeds = min(opts.SeedCount, N);
  span = 1 + ceil((ceil(N / seeds) - 1) / 2);
end
if strcmp(opts.Cost, 'tentdiff')
  distance = @tentdiff;
else
  distance = @absdiff;
end
totals = NaN(1, 4);
winner = 0;
for c = 1:4
  if isempty(HQ{c})
    continue;
  end
  [candidateMatch, totals(c)] = ringalign(distance(HP, HQ{c}), opts.Penalty, opts.SeedCount, ...
                                          span);
  if winner == 0 || totals(c) < total
    winner = c;
    total = totals(c);
    match = candidateMatch;
  end
end
reversed = winner == 2 || winner == 4;
if reversed
  % Point j of the reversed contour is point N + 1 - j of Q; the marker of
  % an unmatched row (4*N + 1) stays as it is. Mirroring keeps numbers.
  matched = match <= N;
  match(matched) = N + 1 - match(matched);
end
start = match(1);
if start > N
  start = NaN;
end
info = struct('start', start, 'reversed', reversed, 'mirrored', winner >= 3, ...
              'totals', totals(1:2), 'mirrorTotals', totals(3:4), 'searchSpan', span);
end
