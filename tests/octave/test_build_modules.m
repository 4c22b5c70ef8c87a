% build_modules, the build that runs inside Octave or MATLAB without CMake:
% its modules give exactly what the CMake-built ones give, and on a stand-in
% source tree every file gets the flags its name and module call for.
1;

function r = module_outputs (P, Q, cost)
  % Everything a user sees from the three modules on these inputs.
  r.absdiff = absdiff (P, Q);
  r.tentdiff = tentdiff (P, Q);
  [r.directMatch, r.directTotal] = ringalign (cost, 0.25);
  [r.searchMatch, r.searchTotal] = ringalign (cost, 0.25, 5, 3);
  [r.nanMatch, r.nanTotal] = ringalign ([cost; NaN(1, columns (cost))], NaN, 3, 2);
  [r.abortPrinted, r.abortMatch] = evalc ('ringalign (1e9 * ones (3, 4), 0, 2)');
  try
    ringalign (cost, 1, NaN);
  catch err
    r.errorId = err.identifier;
    r.errorMessage = err.message;
  end
end

function use_modules_in (folder)
  % Puts folder first on the path and makes the next calls load its modules.
  addpath (folder);
  clear ringalign absdiff tentdiff;
  for name = {'ringalign', 'absdiff', 'tentdiff'}
    assert (strcmp (fileparts (which (name{1})), folder), '%s comes from %s', name{1}, which (name{1}));
  end
end

here = fileparts (mfilename ('fullpath'));
toolboxFolder = canonicalize_file_name (fullfile (here, '..', '..', 'toolbox'));
cmakeFolder = fileparts (which ('ringalign'));
work = tempname ();
mkdir (work);
unwind_protect
  % The real sources.
  builtFolder = fullfile (work, 'modules');
  addpath (toolboxFolder);
  built = build_modules (builtFolder);
  rmpath (toolboxFolder);
  assert (numel (built) == 3 && all (cellfun (@(f) isfile (f), built)));
  for name = {'ringalign', 'absdiff', 'tentdiff'}
    assert (exist (fullfile (builtFolder, [name{1} '.m']), 'file') == 2, 'help file %s not copied', name{1});
  end

  rand ('seed', 11);
  randn ('seed', 11);
  P = randn (60, 40);
  Q = [P(:, 25:40) P(:, 1:24)] + 0.01 * randn (60, 40);
  P(3, 7) = NaN;  P(5, 9) = Inf;  Q(5, 2) = Inf;  Q(6, 3) = -Inf;  Q(1, 1) = 1e-310;
  cost = floor (rand (30, 40) * 6) / 2;  % many ties
  expected = module_outputs (P, Q, cost);
  use_modules_in (builtFolder);
  actual = module_outputs (P, Q, cost);
  assert (isequaln (actual, expected), 'build_modules and CMake modules differ');
  assert (! isempty (expected.abortPrinted) && strcmp (expected.errorId, 'ringalign:invalidSeedCount'));
  rmpath (builtFolder);

  % The stand-in tree: each probe returns, per source file, the flags it saw
  % and a*b + c as it computed it (exactly 0 unless contracted into an FMA).
  if ! isempty (regexp (computer (), '^(x86_64|amd64)', 'once'))
    probeFolder = fullfile (work, 'probe');
    addpath (toolboxFolder);
    build_modules (probeFolder, fullfile (here, 'probe_tree'));
    rmpath (toolboxFolder);
    use_modules_in (probeFolder);
    a = 1 + 2^-30;  b = 1 - 2^-30;  c = -1;
    % Bits: 1 __AVX2__, 2 __FMA__, 4 AVX-512 F/DQ/VL, 8 RINGMATCH_HAVE_AVX2,
    % 16 RINGMATCH_HAVE_AVX512. NaN: the CPU lacks that set, not run.
    % ringalign has no instruction-set files: plain flags, no defines.
    assert (ringalign (a, b, c), zeros (3, 2));
    % The distance modules have both kinds: the defines everywhere, the
    % instruction-set flags only in their own files, no contraction anywhere.
    %          dispatch  distance  _avx2  _avx512  gateway
    flags = [24;       24;       27;    31;      24];
    for name = {'absdiff', 'tentdiff'}
      out = feval (name{1}, a, b, c);
      ran = ! isnan (out(:, 1));
      assert (ran([1 2 5]), true (3, 1));
      assert (isequal (out(ran, 1), flags(ran)), '%s: flags per file', name{1});
      assert (isequal (out(ran, 2), zeros (nnz (ran), 1)), '%s: a*b + c per file', name{1});
    end
    rmpath (probeFolder);
  end
unwind_protect_cleanup
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
  clear ringalign absdiff tentdiff;
end_unwind_protect
disp ('test_build_modules: all passed');
