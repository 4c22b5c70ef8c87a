function [match, total, info] = alignDescriptors(HP, HQ, HQreversed, opts)
% Aligns the descriptors of P with those of the closed contour Q, and with
% those of Q traversed the other way when HQreversed is not empty; the
% cheaper direction wins, the forward one among equals. match is in Q's own
% point numbers either way.
N = size(HQ, 2);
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
[match, total] = ringalign(distance(HP, HQ), opts.Penalty, opts.SeedCount, span);
totals = [total NaN];
reversed = false;
if ~isempty(HQreversed)
  [backMatch, backTotal] = ringalign(distance(HP, HQreversed), opts.Penalty, opts.SeedCount, ...
                                     span);
  totals(2) = backTotal;
  if backTotal < total
    reversed = true;
    total = backTotal;
    % Point j of the reversed contour is point N + 1 - j of Q; the marker of
    % an unmatched row (4*N + 1) stays as it is.
    matched = backMatch <= N;
    match = backMatch;
    match(matched) = N + 1 - backMatch(matched);
  end
end
start = match(1);
if start > N
  start = NaN;
end
info = struct('start', start, 'reversed', reversed, 'totals', totals, 'searchSpan', span);
end
