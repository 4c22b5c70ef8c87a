function [match, total, printed] = reference_ringalign (cost, penalty, seedCount, searchSpan)
  % The alignment and the shift search written out plainly in Octave, in the
  % same operation order as the module, for differential tests.
  if nargin < 3, seedCount = 1; end
  if nargin < 4, searchSpan = 1; end
  seedCount = fix (seedCount + 0.5);
  searchSpan = fix (searchSpan + 0.5);
  [M, N] = size (cost);
  printed = '';
  if seedCount == 1 && searchSpan == 1
    [m, total, printed] = warp (cost, penalty);
    match = m + 1;
    return;
  end
  doubled = [cost cost];
  best = 4000 * N;
  idBest = -1;
  slots = zeros (N, M);
  seedCount = min (seedCount, N);
  searchSpan = min (searchSpan, N + 1);
  order = [];
  for k = 0:seedCount - 1
    s = fix (k * N / seedCount + 0.5);
    order(end + 1) = s;
    for t = 1:searchSpan - 1
      r = s + t; if r >= N, r = r - N; end
      l = s - t; if l < 0, l = l + N; end
      order(end + 1 : end + 2) = [r l];
    end
  end
  if seedCount < 1
    printed = sprintf ('\n\tId_best=%d !!!!!!!\n', -1);
  end
  for x = order
    [m, t, p] = warp (doubled(:, x + 1 : x + N), penalty);
    printed = [printed p];
    slots(x + 1, :) = m;
    if t < best
      best = t;
      idBest = x;
    end
  end
  total = best;
  if idBest == -1
    if seedCount >= 1
      printed = [printed sprintf('\n\tId_best=%d !!!!!!!\n', -1)];
    end
    match = repmat (4 * N + 1, 1, M);
    return;
  end
  m = slots(idBest + 1, :);
  inside = m < N;
  m(inside) = mod (m(inside) + idBest, N);
  match = m + 1;
end

function [match, total, printed] = warp (cost, penalty)
  [M, N] = size (cost);
  acc = zeros (M, N);
  links = zeros (M, N);
  acc(1, 1) = cost(1, 1); links(1, 1) = 1;
  for j = 2:N
    acc(1, j) = (acc(1, j - 1) + cost(1, j)) + penalty; links(1, j) = 3;
  end
  for i = 2:M
    acc(i, 1) = (cost(i, 1) + acc(i - 1, 1)) + penalty; links(i, 1) = 2;
  end
  for i = 2:M
    for j = 2:N
      c = cost(i, j);
      dg = acc(i - 1, j - 1) + c;
      dn = (acc(i - 1, j) + c) + penalty;
      rt = (penalty + c) + acc(i, j - 1);
      if ! (dg > dn) && ! (dg > rt)
        acc(i, j) = dg; links(i, j) = 1;
      elseif ! (dn > rt)
        acc(i, j) = dn; links(i, j) = 2;
      else
        acc(i, j) = rt; links(i, j) = 3;
      end
    end
  end
  match = repmat (4 * N, 1, M);
  total = acc(M, N);
  printed = '';
  if total >= 1e8
    printed = sprintf ('Terminate without computing C,  T=%f', total);
    return;
  end
  i = M; j = N;
  while i >= 1 && j >= 1
    match(i) = j - 1;
    switch links(i, j)
      case 1, i = i - 1; j = j - 1;
      case 2, i = i - 1;
      case 3, j = j - 1;
    end
  end
end
