% RINGMATCH_KERNEL_PATH chooses the kernels' path at every call, and every
% path gives the same bits, in the real host. The tests' build of the modules
% (use_path_probe) reports the path each call took, so a variable that were
% ignored, or a default that fell to the plain loops, fails here.
1;

function D = run_on_path (f, path, A, B)
  kernel_path_use (path);
  D = f (A, B);
  kernel_path_use ('');
end

function taken = path_of_one_call (f, path, A, B)
  kernel_path_log ('start');
  run_on_path (f, path, A, B);
  taken = kernel_path_log ('read');
  assert (numel (taken) == 1, 'one call, %d paths logged', numel (taken));
  taken = taken{1};
end

function same_bits (X, Y, what)
  assert (isequal (size (X), size (Y)), '%s: sizes differ', what);
  assert (isequal (typecast (X(:), 'uint64'), typecast (Y(:), 'uint64')), ...
          '%s: bits differ', what);
end

function best = expected_best_path ()
  % On an x86-64 Linux CPU with AVX2 and FMA the default is the AVX2 path;
  % elsewhere whatever the default call takes.
  best = '';
  if (exist ('/proc/cpuinfo', 'file') && ! isempty (strfind (computer (), 'x86_64')))
    flags = fileread ('/proc/cpuinfo');
    if (! isempty (regexp (flags, '\<avx2\>', 'once')) && ! isempty (regexp (flags, '\<fma\>', 'once')))
      best = 'avx2';
    end
  end
end

use_path_probe ();
A = rand (3, 4);
best = path_of_one_call (@absdiff, '', A, A);
if (! isempty (expected_best_path ()))
  assert (strcmp (best, expected_best_path ()), 'the default path is %s', best);
end
% The variable names a path: itself when this CPU has it (the plain loops
% always), else the best; avx512 is taken as the best; any other value is
% ignored, as is an empty one.
named = {'scalar', 'scalar'; 'avx2', best; 'avx512', best; 'neon', best; ...
         'bogus', best; 'AVX2', best; ' scalar', best};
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
      kernel_path_log ('start');
      scalar = run_on_path (f{1}, 'scalar', A, B);
      same_bits (run_on_path (f{1}, '', A, B), scalar, what);
      for k = 2:rows (named)
        same_bits (run_on_path (f{1}, named{k, 1}, A, B), scalar, what);
      end
      taken = kernel_path_log ('read');
      expected = [{'scalar', best}, named(2:end, 2)'];
      assert (isequal (taken, expected), '%s: paths taken: %s; expected: %s', what, ...
              strjoin (taken, ' '), strjoin (expected, ' '));
    end
  end
end
disp ('test_kernel_paths: all passed');
