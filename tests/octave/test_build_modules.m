% build_modules, the build that runs inside Octave or MATLAB without CMake:
% its modules give exactly what the CMake-built ones give, the shape-level
% functions are copied beside them and run there, and on a stand-in
% source tree every file gets the flags that its manifest calls for.
1;

function files = isa_files (root, isa)
  % The sources of the modules' parts written for instruction set isa: those
  % whose name ends in _<isa>.cpp, in the folders of the logic.
  files = {};
  for folder = {'align', 'core', 'dispatch', 'distance'}
    found = dir (fullfile (root, folder{1}, ['*_' isa '.cpp']));
    files = [files, strcat([fullfile(root, folder{1}) filesep], {found.name})];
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
  root = canonicalize_file_name (fullfile (here, '..', '..'));
  % A module for each folder of modules/.
  assert (numel (built) == numel (module_names ()) && all (cellfun (@(f) isfile (f), built)));
  for name = module_names ()
    assert (isfile (fullfile (builtFolder, [name{1} '.m'])), 'help file %s not copied', name{1});
  end
  for name = {'contourhist', 'ringmatch', 'ringmatchall', 'ringnearest', fullfile('private', 'alignDescriptors')}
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

  % The plans build_modules makes for each host, compiler, processor and
  % platform (nothing compiled) keep the rules every build follows: results
  % the same bits everywhere (no contraction into fused multiply-adds, no
  % fast-math, SSE2 doubles on 32-bit x86), the instruction-set files (by
  % their suffix) built exactly on their processor and with their flags, and
  % mexFunction alone exported where the route links the module itself.
  cases = {'octave', 'gcc',   'x86_64', 'linux';
           'octave', 'gcc',   'x86',    'linux';
           'octave', 'clang', 'arm64',  'macos';
           'octave', 'mingw', 'x86_64', 'windows';
           'octave', 'mingw', 'x86',    'windows';
           'matlab', 'gcc',   'x86_64', 'linux';
           'matlab', 'clang', 'arm64',  'macos';
           'matlab', 'mingw', 'x86',    'windows';
           'matlab', 'msvc',  'x86_64', 'windows';
           'matlab', 'msvc',  'x86',    'windows'};
  inexact = '^(-ffast-math|-Ofast|-ffp-contract=(fast|on)|/fp:(fast|contract)|-mfpmath=387)$';
  isaFiles = struct ('avx2', {isa_files(root, 'avx2')}, 'neon', {isa_files(root, 'neon')});
  isaArch = struct ('avx2', 'x86_64', 'neon', 'arm64');
  isaFlag = struct ('avx2', '^(-mavx2|/arch:AVX2)$', 'neon', '');
  isaDefine = struct ('avx2', '-DRINGMATCH_HAVE_AVX2', 'neon', '-DRINGMATCH_HAVE_NEON');
  assert (! isempty (isaFiles.avx2) && ! isempty (isaFiles.neon));
  addpath (toolboxFolder);
  for c = 1:rows (cases)
    [hostName, compiler, arch, platform] = cases{c, :};
    what = sprintf ('%s %s %s %s', hostName, compiler, arch, platform);
    msvc = strcmp (compiler, 'msvc');
    if msvc
      required = {'/fp:precise'};
      x86 = {'/arch:SSE2'};
      foreign = '-';
    else
      required = {'-ffp-contract=off', '-fno-fast-math'};
      x86 = {'-msse2', '-mfpmath=sse'};
      foreign = '/';
    end
    if strcmp (arch, 'x86')
      required = [required, x86];
    end
    plans = build_modules (work, root, struct ('dryRun', true, 'host', hostName, ...
                           'compiler', compiler, 'arch', arch, 'platform', platform));
    assert (isequal (sort ({plans.name}), sort (module_names ())), '%s: modules', what);
    planned = {};
    for plan = plans
      for k = 1:numel (plan.sources)
        assert (isfile (plan.sources{k}), '%s: %s does not exist', what, plan.sources{k});
      end
      planned = [planned, plan.sources];
      compiled = [plan.flags, {plan.gatewayFlags}];
      for k = 1:numel (compiled)
        assert (all (ismember (required, compiled{k})), '%s: %s lacks an exactness flag', ...
                what, plan.name);
        assert (! any (! cellfun ('isempty', regexp (compiled{k}, inexact, 'once'))), ...
                '%s: %s: an inexact flag', what, plan.name);
      end
      assert (! any (strncmp ([compiled{:}, plan.link], foreign, 1)), ...
              '%s: %s: a flag of the other compiler family', what, plan.name);
      for isa = fieldnames (isaFiles)'
        on = strcmp (arch, isaArch.(isa{1}));
        assert (any (strcmp (plan.defines, isaDefine.(isa{1}))) == on, '%s: %s define', ...
                what, isa{1});
        mine = ismember (plan.sources, isaFiles.(isa{1}));
        assert (! any (mine) || on, '%s: %s sources off their processor', what, isa{1});
        for k = find (mine)
          extra = setdiff (plan.flags{k}, plan.gatewayFlags);
          % Its plain flags and those that enable the set (none for NEON).
          assert (all (ismember (plan.gatewayFlags, plan.flags{k})), '%s: %s', what, plan.sources{k});
          if isempty (isaFlag.(isa{1}))
            assert (isempty (extra), '%s: flags of %s', what, plan.sources{k});
          else
            assert (any (! cellfun ('isempty', regexp (extra, isaFlag.(isa{1}), 'once'))), ...
                    '%s: %s flags of %s', what, isa{1}, plan.sources{k});
          end
        end
      end
      % The module exports mexFunction alone: through the linker where
      % Octave links it, by MATLAB's mex otherwise (MSVC also names it).
      link = strjoin (plan.link, ' ');
      files = regexp (link, '[^ =,]*mex_exports\.\w+', 'match');
      assert (strcmp (hostName, 'octave') == ! isempty (files), '%s: export list', what);
      for file = files
        assert (isfile (file{1}), '%s: %s does not exist', what, file{1});
      end
      if strcmp (hostName, 'matlab') && msvc
        assert (any (strcmp (plan.link, '/EXPORT:mexFunction')), '%s: export', what);
      end
      if strcmp (hostName, 'matlab') && strcmp (platform, 'linux')
        % MATLAB ships an older C++ runtime than the compiler's.
        assert (any (strcmp (plan.link, '-static-libstdc++')), '%s: C++ runtime', what);
      end
    end
    % On its processor every instruction-set file of the modules' parts is built.
    for isa = fieldnames (isaFiles)'
      if strcmp (arch, isaArch.(isa{1}))
        assert (all (ismember (isaFiles.(isa{1}), planned)), '%s: %s files left out', what, isa{1});
      end
    end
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
  clear ringalign absdiff tentdiff maskcontour resamplecontour;
end_unwind_protect
disp ('test_build_modules: all passed');
