function r = module_outputs ()
  % Everything a user sees from the modules on fixed inputs with NaN,
  % infinities, subnormals and ties, for comparing two builds of them.
  rand ('seed', 11);
  randn ('seed', 11);
  P = randn (60, 40);
  Q = [P(:, 25:40) P(:, 1:24)] + 0.01 * randn (60, 40);
  P(3, 7) = NaN;  P(5, 9) = Inf;  Q(5, 2) = Inf;  Q(6, 3) = -Inf;  Q(1, 1) = 1e-310;
  cost = floor (rand (30, 40) * 6) / 2;
  mask = kron (magic (8) > 20, ones (3));
  mask(5, 5) = 0;
  [r.maskP, r.maskB] = maskcontour (mask, 37);
  r.resampled = resamplecontour (Q(1:2, :), 23);
  r.absdiff = absdiff (P, Q);
  r.tentdiff = tentdiff (P, Q);
  [r.directMatch, r.directTotal] = ringalign (cost, 0.25);
  [r.searchMatch, r.searchTotal] = ringalign (cost, 0.25, 5, 3);
  withNaN = [cost; NaN(1, columns (cost))];
  [r.nanPrinted, r.nanMatch, r.nanTotal] = evalc ('ringalign (withNaN, NaN, 3, 2)');
  [r.abortPrinted, r.abortMatch] = evalc ('ringalign (1e9 * ones (3, 4), 0, 2)');
  try
    ringalign (cost, 1, NaN);
    r.errorId = '';
  catch err
    r.errorId = err.identifier;
    r.errorMessage = err.message;
  end
  assert (! isempty (r.abortPrinted) && strcmp (r.errorId, 'ringalign:invalidSeedCount'));
end
