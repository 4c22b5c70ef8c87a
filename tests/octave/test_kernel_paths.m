% RINGMATCH_KERNEL_PATH=scalar (the plain loops) and the default path give the
% same bits, in the real host. The variable is read at every call.
1;

function D = run_on_path (f, path, A, B)
  if (isempty (path))
    unsetenv ('RINGMATCH_KERNEL_PATH');
  else
    setenv ('RINGMATCH_KERNEL_PATH', path);
  end
  D = f (A, B);
  unsetenv ('RINGMATCH_KERNEL_PATH');
end

function same_bits (X, Y, what)
  assert (isequal (size (X), size (Y)), '%s: sizes differ', what);
  assert (isequal (typecast (X(:), 'uint64'), typecast (Y(:), 'uint64')), ...
          '%s: bits differ', what);
end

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
      same_bits (run_on_path (f{1}, 'avx2', A, B), scalar, what);
      same_bits (run_on_path (f{1}, 'avx512', A, B), scalar, what);
      same_bits (run_on_path (f{1}, 'neon', A, B), scalar, what);
    end
  end
end
disp ('test_kernel_paths: all passed');
