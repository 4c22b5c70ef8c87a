function check_probe_modules (folder)
  % The modules built from probe_tree/ report, per source file, the flags it
  % was compiled with and a*b + c as it computed it, which is exactly 0
  % unless contracted into a fused multiply-add. Checks them against the
  % build's one rule: a file named *_avx2.cpp gets the AVX2 flags,
  % and every file of the build sees the AVX2 define (also ringalign's, which
  % has no AVX2 source: the define is the build's, not the module's).
  use_modules_in (folder, {'ringalign', 'absdiff', 'tentdiff'});
  a = 1 + 2^-30;  b = 1 - 2^-30;  c = -1;
  % Bits: 1 __AVX2__, 2 __FMA__, 8 RINGMATCH_HAVE_AVX2. NaN: the CPU lacks
  % that set, so it was not run.
  %                   dispatch  align  gateway
  assert (ringalign (a, b, c), [8 0; 8 0; 8 0]);
  %        dispatch  distance  _avx2  gateway
  flags = [8;        8;        11;    8];
  for name = {'absdiff', 'tentdiff'}
    out = feval (name{1}, a, b, c);
    ran = ! isnan (out(:, 1));
    assert (ran([1 2 4]), true (3, 1));
    assert (isequal (out(ran, 1), flags(ran)), '%s: flags per file', name{1});
    assert (isequal (out(ran, 2), zeros (nnz (ran), 1)), '%s: a*b + c per file', name{1});
  end
  rmpath (folder);
  clear ringalign absdiff tentdiff;
end
