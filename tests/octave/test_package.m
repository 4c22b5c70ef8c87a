% The Octave package: make-package.sh writes a tarball that pkg installs
% (into a temporary prefix with its own package lists, so the user's lists
% are untouched); the installed modules give exactly what the CMake-built
% ones give, and their help and built-in tests work, as do those of the
% shape-level functions. The package Makefile
% follows the same naming convention for instruction-set files as
% build_modules, checked on the stand-in tree.
1;

here = fileparts (mfilename ('fullpath'));
root = canonicalize_file_name (fullfile (here, '..', '..'));
modules = strsplit (regexp (fileread (fullfile (root, 'modules.manifest')), ...
                            '^MODULES = ([^\n]*)', 'tokens', 'once', 'lineanchors'){1});
cmakeFolder = fileparts (which ('ringalign'));
work = tempname ();
mkdir (work);
unwind_protect
  [status, output] = system (sprintf ('"%s/scripts/make-package.sh" "%s"', root, work));
  assert (status == 0, 'make-package.sh failed: %s', output);
  tarball = strtrim (output);
  assert (isfile (tarball), 'no tarball: %s', output);

  expected = module_outputs ();
  pkg ('prefix', fullfile (work, 'prefix'), fullfile (work, 'archprefix'));
  pkg ('local_list', fullfile (work, 'local_list'));
  pkg ('global_list', fullfile (work, 'global_list'));
  pkg ('install', '-local', tarball);
  rmpath (cmakeFolder);
  pkg ('load', 'ringmatch');
  installed = fileparts (which ('ringalign'));
  assert (strncmp (installed, work, numel (work)), 'ringalign comes from %s', which ('ringalign'));
  use_modules_in (installed);
  assert (isequaln (module_outputs (), expected), 'package and CMake modules differ');
  for name = modules
    text = evalc (sprintf ('help %s', name{1}));
    assert (! isempty (strfind (text, [name{1} ':invalid'])), 'help %s from the package', name{1});
    [passed, total] = test (name{1}, 'quiet', stdout);
    assert (total > 0 && passed == total, 'test %s: %d of %d passed', name{1}, passed, total);
  end
  for name = {'contourhist', 'ringmatch', 'ringmatchall'}
    assert (strcmp (fileparts (which (name{1})), installed), '%s comes from %s', name{1}, which (name{1}));
    [passed, total] = test (name{1}, 'quiet', stdout);
    assert (total > 0 && passed == total, 'test %s: %d of %d passed', name{1}, passed, total);
  end
  pkg ('unload', 'ringmatch');

  % The package Makefile on the stand-in tree, as pkg install runs it.
  if ! isempty (regexp (computer (), '^(x86_64|amd64)', 'once'))
    probe = fullfile (work, 'probe');
    mkdir (fullfile (probe, 'inst'));
    probe_tree_copy (fullfile (probe, 'src'));
    copyfile (fullfile (root, 'packaging', 'octave', 'Makefile'), fullfile (probe, 'src'));
    [status, output] = system (sprintf ('make --directory "%s"', fullfile (probe, 'src')));
    assert (status == 0, 'make failed: %s', output);
    check_probe_modules (fullfile (probe, 'inst'));
  end

  % The Makefile's flags for other processors and platforms, from its
  % commands (make -n): one row per case.
  [status, output] = system (sprintf ('tar -xzf "%s" -C "%s"', tarball, work));
  assert (status == 0, 'tar failed: %s', output);
  src = fullfile (work, 'ringmatch', 'src');
  %        machine    system                 in every compile      not in any        in the link
  cases = {'x86_64',  'Linux',               {'-ffp-contract=off'}, {'-msse2'},       {'-Wl,-Bsymbolic', '-Wl,--version-script=./host/mex_exports.map'};
           'i686',    'Linux',               {'-msse2', '-mfpmath=sse', '-ffp-contract=off'}, {'-mavx2'}, {'-Wl,--version-script=./host/mex_exports.map'};
           'arm64',   'Darwin',              {'-ffp-contract=off'}, {'-mavx2', '-Bsymbolic'}, {'-Wl,-exported_symbols_list,./host/mex_exports.txt'};
           'i686',    'MINGW32_NT-10.0',     {'-msse2', '-mfpmath=sse'}, {'-mavx2', '-Bsymbolic'}, {'-Wl,--version-script=./host/mex_exports.map'}};
  for c = 1:rows (cases)
    [machine, system_name, compileHas, nowhere, linkHas] = cases{c, :};
    [status, output] = system (sprintf ('make -n --directory "%s" MACHINE=%s SYSTEM=%s', ...
                                        src, machine, system_name));
    assert (status == 0, 'make -n failed: %s', output);
    commands = strsplit (output, "\n");
    compiles = commands(! cellfun ('isempty', regexp (commands, ' --mex -c ', 'once')));
    links = commands(! cellfun ('isempty', regexp (commands, '\.mex ', 'once')) ...
                     & cellfun ('isempty', regexp (commands, ' -c ', 'once')));
    assert (numel (compiles) > 0 && numel (links) == numel (modules), '%s %s: commands', machine, system_name);
    for line = [compiles, links]
      words = strsplit (line{1}, ' ');
      assert (! any (ismember (nowhere, words)), '%s %s: %s', machine, system_name, line{1});
    end
    for line = compiles
      assert (all (ismember (compileHas, strsplit (line{1}, ' '))), '%s %s: %s', machine, system_name, line{1});
    end
    for line = links
      assert (all (ismember (linkHas, strsplit (line{1}, ' '))), '%s %s: %s', machine, system_name, line{1});
    end
  end
unwind_protect_cleanup
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
end_unwind_protect
disp ('test_package: all passed');
