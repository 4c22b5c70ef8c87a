% ringalign on the baseline kernels (RINGMATCH_KERNEL_PATH=scalar) and on
% the default path (the best this CPU has) gives the same match, the same
% total bits and the same printed text.
1;

function same = sameBits (a, b)
  % Equal bits, signed zeros included; any two NaNs count as equal (which
  % NaN an add of two NaNs returns is not fixed even by the plain code).
  same = isequal (size (a), size (b)) ...
         && all ((typecast (a(:), 'uint64') == typecast (b(:), 'uint64')) ...
                 | (isnan (a(:)) & isnan (b(:))));
end

function [out, match, total] = runOn (path, cost, penalty, args)
  kernel_path_use (path);
  [out, match, total] = evalc ('[match, total] = ringalign (cost, penalty, args{:});');
  kernel_path_use ('');
end

rand ('seed', 11);
specials = [NaN -NaN Inf -Inf 0 -0 realmin / 4 1e8 2e8];
costs = {};
for shape = [1 1; 1 6; 7 1; 3 5; 6 9; 17 23; 40 33]'
  M = shape(1); N = shape(2);
  costs{end + 1} = rand (M, N);                                   % uniform
  costs{end + 1} = floor (rand (M, N) * 4) / 2;                   % ties
  c = rand (M, N); k = rand (M, N) < 0.1;
  c(k) = specials(randi (numel (specials), nnz (k), 1));
  costs{end + 1} = c;                                             % NaN, Inf, subnormal
  costs{end + 1} = rand (M, N) * 4e7;                             % some windows abort
  costs{end + 1} = rand (M, N) - 0.75;                            % negative
end
searches = {{}, {2}, {1, 0}, {3, 3}, {Inf, 1}, {1, 1e9}, {0, 2}, {5, 4}};
for k = 1:numel (costs)
  for s = 1:numel (searches)
    for penalty = [0.1 0 NaN]
      [outS, mS, tS] = runOn ('scalar', costs{k}, penalty, searches{s});
      [outD, mD, tD] = runOn ('', costs{k}, penalty, searches{s});
      assert (isequal (mS, mD), 'cost %d, search %d: match differs', k, s);
      assert (sameBits (tS, tD), 'cost %d, search %d: total differs', k, s);
      assert (strcmp (outS, outD), 'cost %d, search %d: printed text differs', k, s);
    end
  end
end
disp ('test_ringalign_paths: all passed');
