% Every value of RINGMATCH_KERNEL_PATH, the user's switch of the kernels'
% instruction set, gives the same bits as every other in the real host:
% each named set, a set this CPU may lack, unknown values and none; for the
% distances and ringdescribe's descriptors. Which
% set each value selects is checked in-process (kernel_path_test).
1;

function D = run_on_path (f, path, A, B)
  kernel_path_use (path);
  D = f (A, B);
  kernel_path_use ('');
end

function same_bits (X, Y, what)
  assert (isequal (size (X), size (Y)), '%s: sizes differ', what);
  assert (isequal (typecast (X(:), 'uint64'), typecast (Y(:), 'uint64')), ...
          '%s: bits differ', what);
end

named = {'avx2', 'neon', 'bogus', 'AVX2', ' scalar'};
rand ('seed', 3);
randn ('seed', 3);
edge = [0, -0, 1, -1, 0.5, realmin / 3, -realmin / 3, 4.9e-324, realmax, -realmax, ...
        Inf, -Inf, NaN, -NaN];
for f = {@absdiff, @tentdiff}
  for d = [0 1 2 3 5 12 13 60 61]
    for n = [1 4 9 37]
      A = randn (d, n) .* 2 .^ round (20 * randn (d, n));
      B = randn (d + 2, n + 3) .* 2 .^ round (20 * randn (d + 2, n + 3));
      pick = rand (size (A)) < 0.05;
      A(pick) = edge(randi (numel (edge), nnz (pick), 1));
      pick = rand (size (B)) < 0.05;
      B(pick) = edge(randi (numel (edge), nnz (pick), 1));
      what = sprintf ('%s d=%d n=%d', func2str (f{1}), d, n);
      scalar = run_on_path (f{1}, 'scalar', A, B);
      same_bits (run_on_path (f{1}, '', A, B), scalar, what);
      for k = 1:numel (named)
        same_bits (run_on_path (f{1}, named{k}, A, B), scalar, [what ' ' named{k}]);
      end
    end
  end
end
% ringdescribe's certified sectors: random contours and a regular polygon
% (bearings on the sectors' edges), each with every candidate form.
angles = 2 * pi * (0:23) / 24;
contours = {randn(2, 37), randn(2, 100) * 1e-300, [cos(angles); sin(angles)], randn(2, 9)};
points = [contours{:}];
counts = cellfun (@(P) size (P, 2), contours);
describe = @(settings, unused) ringdescribe (points, counts, settings);
for settings = {[5 12 0.125 2 0 0 1 1], [3 8 0.3 1.7 0 0 0 0], [2 4 1 1.2 0 0 1 0]}
  what = sprintf ('ringdescribe %s', mat2str (settings{1}));
  scalar = run_on_path (describe, 'scalar', settings{1}, []);
  same_bits (run_on_path (describe, '', settings{1}, []), scalar, what);
  for k = 1:numel (named)
    same_bits (run_on_path (describe, named{k}, settings{1}, []), scalar, [what ' ' named{k}]);
  end
end
disp ('test_kernel_paths: all passed');
