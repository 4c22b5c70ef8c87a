% maskcontour and resamplecontour end to end: turned, flipped and upsampled
% masks give consistent contours, always counter-clockwise as shown; the
% bad-call table's rows; images that a careless tracer would crash on.
1;

function a = signed_area (P)
  % Negative: counter-clockwise as the image is shown, row 1 at the top.
  x = P(1, :);  y = P(2, :);
  a = sum (x .* y([2:end 1]) - x([2:end 1]) .* y) / 2;
end

function same = same_cycle (A, B)
  % A and B hold the same closed sequence of columns, from some start.
  same = false;
  if ! isequal (size (A), size (B))
    return;
  end
  for k = find (all (A == B(:, 1), 1))
    same = same || isequal (A(:, [k:end 1:k-1]), B);
  end
end

% A glyph-like mask: an F with a hole, a thin stroke and a diagonal joint,
% and a smaller region apart from it.
BW = false (14, 12);
BW(2:13, 2:4) = true;         % stem
BW(2:4, 2:10) = true;         % top bar
BW(7:8, 2:8) = true;          % middle bar
BW(10, 5:9) = true;           % a one-pixel stroke ...
BW(9, 10) = true;             % ... with a corner joint
BW(5, 3) = false;             % a hole
BW(12:13, 9:11) = true;       % another, smaller region
[P, B] = maskcontour (BW, 40);
assert (isequal (B(:, 1), [2; 2]) && signed_area (B) < 0);
assert (isequal (P, resamplecontour (B, 40)));
assert (! any (ismember ([3 4; 3 6], B', 'rows')), 'a pixel of the hole''s rim is on B');
[r, c] = size (BW);
% Turned copies give the turned cycle, from their own start; flips and the
% transpose are traced counter-clockwise too, so they run backwards.
turns = {@(M) rot90 (M),    @(x, y) [y; c + 1 - x],     false;
         @(M) rot90 (M, 2), @(x, y) [c + 1 - x; r + 1 - y], false;
         @(M) rot90 (M, 3), @(x, y) [r + 1 - y; x],     false;
         @(M) fliplr (M),   @(x, y) [c + 1 - x; y],     true;
         @(M) flipud (M),   @(x, y) [x; r + 1 - y],     true;
         @(M) M.',          @(x, y) [y; x],             true};
for k = 1:rows (turns)
  [turn, map, backwards] = turns{k, :};
  [Pt, Bt] = maskcontour (turn (BW), 40);
  mapped = map (B(1, :), B(2, :));
  if backwards
    mapped = fliplr (mapped);
  end
  assert (same_cycle (mapped, Bt), 'turn %d: not the same boundary', k);
  assert (signed_area (Pt) < 0, 'turn %d: not counter-clockwise', k);
  assert (isequal (Pt(:, 1), Bt(:, 1)));
end

% Upsampled by kron: the start is the first pixel of the start's block, the
% sense is kept, and every point lies within a pixel of the original's.
for s = [2 3 5]
  big = kron (BW, true (s));
  [Ps, Bs] = maskcontour (big, 40);
  assert (isequal (Bs(:, 1), s * (B(:, 1) - 1) + 1));
  assert (signed_area (Ps) < 0);
  scaled = (P - 0.5) * s + 0.5;   % pixel centres of the original, in the new pixels
  d = sqrt (min ((Ps(1, :)' - scaled(1, :)) .^ 2 + (Ps(2, :)' - scaled(2, :)) .^ 2, [], 2));
  assert (max (d) <= s, 'kron %d: %g pixels apart', s, max (d));
end

% Images a careless tracer would crash on.
assert (isequal (maskcontour (true (1, 2), 2), [1 2; 1 1]));
assert (isequal (maskcontour (true (2, 1), 2), [1 1; 1 2]));
[~, Bl] = maskcontour ([zeros(5, 1); ones(5, 1)], 8);   % a one-pixel line at the border
assert (isequal (Bl, [1 1 1 1 1 1 1 1; 6 7 8 9 10 9 8 7]));
expect_error ('maskcontour:regionTooSmall', @() maskcontour (true), 1);
expect_error ('maskcontour:noForeground', @() maskcontour (zeros (0, 0)), 1);
expect_error ('maskcontour:noForeground', @() maskcontour (false (3000, 0)), 1);
wide = false (1, 2e5);
wide([1 end]) = true;
expect_error ('maskcontour:regionTooSmall', @() maskcontour (wide, 3), 1);
full = true (1500, 1300);
[Pf, Bf] = maskcontour (full, 4);
assert (isequal (Pf, [1 1 1300 1300; 1 1400 1500 101]) && columns (Bf) == 2 * (1499 + 1299));

for name = {'maskcontour', 'resamplecontour'}
  for row = bad_call_table (name{1})
    run_bad_call (name{1}, row);
  end
end
disp ('test_maskcontour: all passed');
