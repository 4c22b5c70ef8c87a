% absdiff and tentdiff end to end in Octave.
1;

function D = plain_tentdiff (A, B)
  % Sums left to right, each difference divided by its tent weight.
  d = rows (A);
  D = zeros (columns (A), columns (B));
  w = min (1:d, d:-1:1);
  for j = 1:columns (B)
    for i = 1:columns (A)
      s = 0;
      for k = 1:d
        s = s + abs (A(k, i) - B(k, j)) / w(k);
      end
      D(i, j) = s;
    end
  end
end

% The worked example, and rows of B beyond those of A ignored.
A = [1 0; 2 4; 3 1];
B = [1 2 0; 0 4 1; 5 1 2];
assert (absdiff (A, B), [4 5 3; 9 2 4]);
assert (tentdiff (A, B), [3 4 2.5; 7 2 2.5]);
assert (absdiff (A, [B; 100 100 100]), [4 5 3; 9 2 4]);
assert (tentdiff (A, [B; NaN NaN NaN]), [3 4 2.5; 7 2 2.5]);

% Random inputs against plain Octave expressions, bit for bit.
rand ('seed', 5);
for d = [1 2 3 12 60]
  A = randn (d, 7);
  B = randn (d, 5);
  Acopy = A; Bcopy = B;
  expected = zeros (7, 5);
  for j = 1:5
    expected(:, j) = sum (abs (A - B(:, j)), 1)';
  end
  assert (isequal (absdiff (A, B), expected), 'absdiff d=%d', d);
  assert (isequal (tentdiff (A, B), plain_tentdiff (A, B)), 'tentdiff d=%d', d);
  assert (isequal (absdiff (B, A), absdiff (A, B)'));
  assert (isequal (A, Acopy) && isequal (B, Bcopy));
end

% NaN and infinities.
assert (isnan (absdiff ([1; NaN], [1; 2])));
assert (isnan (tentdiff ([Inf; 1], [Inf; 1])));
assert (absdiff ([Inf; 1], [-Inf; 1]), Inf);

% Empty shapes.
assert (size (absdiff (zeros (3, 0), B(1:3, :))), [0 5]);
assert (size (tentdiff (rand (3, 2), zeros (3, 0))), [2 0]);
assert (absdiff (zeros (0, 2), zeros (0, 3)), zeros (2, 3));
assert (tentdiff (zeros (0, 2), zeros (0, 3)), zeros (2, 3));

% Inputs that Octave stores lazily (ranges, diagonal matrices) give what
% their full forms give.
assert (isequal (absdiff (eye (3), 2 * eye (3)), absdiff (full (eye (3)), full (2 * eye (3)))));
assert (isequal (tentdiff (1:4, 0:5), tentdiff ([1 2 3 4], [0 1 2 3 4 5])));

% The distance matrix feeds ringalign without reshaping.
P = randn (12, 20);
Q = P(:, [8:20 1:7]);
[match, total] = ringalign (absdiff (P, Q), 0.1, 4, 4);
assert (size (match), [1 20]);
assert (total, 0);
assert (match, [14:20 1:13]);
[match, total] = ringalign (tentdiff (P, Q), 0.1, 4, 4);
assert (match, [14:20 1:13]);

% The bad-call table (tests/bad_calls.tsv): identified errors, and calls that
% must return; Octave carries on after each.
A = rand (3, 2);
for name = {'absdiff', 'tentdiff'}
  f = str2func (name{1});
  for row = bad_call_table ('pairwise')
    run_bad_call (name{1}, row);
    assert (f (1, 3), 2);
  end
  assert (isequal (f (A, A, 'ignored', 7), f (A, A)));
end
disp ('test_distance: all passed');
