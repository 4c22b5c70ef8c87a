% build_modules, the build that runs inside Octave or MATLAB without CMake:
% its modules give exactly what the CMake-built ones give, the shape-level
% functions are copied beside them and run there, and on a stand-in
% source tree every file gets the flags that its manifest calls for.
1;

function prefix = ifelse_prefix (isMsvc)
  % The first character of the other family's options.
  if isMsvc
    prefix = '-';
  else
    prefix = '/';
  end
end

here = fileparts (mfilename ('fullpath'));
toolboxFolder = canonicalize_file_name (fullfile (here, '..', '..', 'toolbox'));
work = tempname ();
mkdir (work);
unwind_protect
  builtFolder = fullfile (work, 'modules');
  addpath (toolboxFolder);
  built = build_modules (builtFolder);
  rmpath (toolboxFolder);
  assert (numel (built) == 3 && all (cellfun (@(f) isfile (f), built)));
  for name = {'ringalign', 'absdiff', 'tentdiff'}
    assert (isfile (fullfile (builtFolder, [name{1} '.m'])), 'help file %s not copied', name{1});
  end
  for name = {'contourhist', 'ringmatch', 'ringmatchall', fullfile('private', 'alignDescriptors')}
    assert (isfile (fullfile (builtFolder, [name{1} '.m'])), '%s not copied', name{1});
  end
  expected = module_outputs ();  % the CMake-built modules
  t = 2 * pi * (0:29) / 30;
  [expectedMatch, expectedTotal] = ringmatch ([cos(t); sin(2 * t)], [cos(t); 2 * sin(2 * t)]);
  use_modules_in (builtFolder);
  assert (isequaln (module_outputs (), expected), 'build_modules and CMake modules differ');
  assert (strcmp (fileparts (which ('ringmatch')), builtFolder), 'ringmatch from %s', which ('ringmatch'));
  [match, total] = ringmatch ([cos(t); sin(2 * t)], [cos(t); 2 * sin(2 * t)]);
  assert (isequal (match, expectedMatch) && total == expectedTotal, 'ringmatch from build_modules differs');
  rmpath (builtFolder);

  % The flags build_modules chooses for each compiler, processor and
  % platform, read from its plan (nothing compiled): one row per case.
  root = canonicalize_file_name (fullfile (here, '..', '..'));
  gnu = {'-std=c++17', '-O2', '-ffp-contract=off', '-fno-fast-math'};
  msvc = {'/std:c++17', '/O2', '/fp:precise'};
  sse2 = {'-msse2', '-mfpmath=sse'};
  map = ['-Wl,--version-script=' root '/host/mex_exports.map'];
  %        host      compiler arch      platform   plain flags            AVX2 flags (none: no AVX2 file)  link flags
  cases = {'octave', 'gcc',   'x86_64', 'linux',   gnu,                   {'-mavx2', '-mfma'}, {'-Wl,-Bsymbolic', map};
           'octave', 'gcc',   'x86',    'linux',   [gnu, sse2],           {},                  {'-Wl,-Bsymbolic', map};
           'octave', 'clang', 'arm64',  'macos',   gnu,                   {},                  {['-Wl,-exported_symbols_list,' root '/host/mex_exports.txt']};
           'octave', 'mingw', 'x86_64', 'windows', gnu,                   {'-mavx2', '-mfma'}, {map};
           'octave', 'mingw', 'x86',    'windows', [gnu, sse2],           {},                  {map};
           'matlab', 'gcc',   'x86_64', 'linux',   gnu,                   {'-mavx2', '-mfma'}, {'-static-libstdc++', '-static-libgcc'};
           'matlab', 'clang', 'arm64',  'macos',   gnu,                   {},                  {};
           'matlab', 'mingw', 'x86',    'windows', [gnu, sse2],           {},                  {};
           'matlab', 'msvc',  'x86_64', 'windows', msvc,                  {'/arch:AVX2'},      {'/EXPORT:mexFunction'};
           'matlab', 'msvc',  'x86',    'windows', [msvc, {'/arch:SSE2'}], {},                 {'/EXPORT:mexFunction'}};
  % Flags that would let results differ from the plain definition's bits.
  inexact = '^(-ffast-math|-Ofast|-ffp-contract=(fast|on)|/fp:(fast|contract)|-mfpmath=387)$';
  addpath (toolboxFolder);
  for c = 1:rows (cases)
    [hostName, compiler, arch, platform, plainFlags, avx2Flags, linkFlags] = cases{c, :};
    what = sprintf ('%s %s %s %s', hostName, compiler, arch, platform);
    plans = build_modules (work, root, struct ('dryRun', true, 'host', hostName, ...
                           'compiler', compiler, 'arch', arch, 'platform', platform));
    plan = plans(strcmp ({plans.name}, 'absdiff'));
    plain = strcmp (plan.sources, fullfile (root, 'distance', 'column_distance.cpp'));
    avx2 = strcmp (plan.sources, fullfile (root, 'distance', 'column_distance_avx2.cpp'));
    assert (nnz (plain) == 1, '%s: the plain distance source', what);
    assert (isequal (plan.flags{plain}, plainFlags), '%s: plain flags', what);
    assert (isequal (plan.gatewayFlags, plainFlags), '%s: gateway flags', what);
    assert (nnz (avx2) == ! isempty (avx2Flags), '%s: the AVX2 source', what);
    assert (any (strcmp (plan.defines, '-DRINGMATCH_HAVE_AVX2')) == ! isempty (avx2Flags), ...
            '%s: the AVX2 define', what);
    if any (avx2)
      assert (isequal (plan.flags{avx2}, [plainFlags, avx2Flags]), '%s: AVX2 flags', what);
    end
    assert (isequal (plan.link, linkFlags), '%s: link flags', what);
    for file = regexp (strjoin (plan.link, ' '), '[^ =,]*mex_exports\.\w+', 'match')
      assert (isfile (file{1}), '%s: %s does not exist', what, file{1});
    end
    everything = [plan.flags{:}, plan.link];
    assert (! any (! cellfun ('isempty', regexp (everything, inexact, 'once'))), '%s: inexact flag', what);
    foreign = ifelse_prefix (strcmp (compiler, 'msvc'));
    assert (! any (strncmp (everything, foreign, 1)), '%s: a flag of the other compiler family', what);
  end
  rmpath (toolboxFolder);

  if ! isempty (regexp (computer (), '^(x86_64|amd64)', 'once'))
    probeTree = fullfile (work, 'probe_tree');
    probe_tree_copy (probeTree);
    probeFolder = fullfile (work, 'probe');
    addpath (toolboxFolder);
    build_modules (probeFolder, probeTree);
    rmpath (toolboxFolder);
    check_probe_modules (probeFolder);
  end
unwind_protect_cleanup
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
  clear ringalign absdiff tentdiff;
end_unwind_protect
disp ('test_build_modules: all passed');
