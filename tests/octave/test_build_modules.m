% build_modules, the build that runs inside Octave or MATLAB without CMake:
% its modules give exactly what the CMake-built ones give, the shape-level
% functions are copied beside them and run there, and on a stand-in
% source tree every file gets the flags that its manifest calls for.
1;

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

  % The stand-in tree's manifest takes its instruction-set lines from the
  % project's, so that the probes check the rule the modules are built by.
  isaLines = @(file) regexp (fileread (file), '(?m)^(ISAS|\w+_(ARCHS|DEFINE|FLAGS_\w+)) *=[^\r\n]*', 'match');
  assert (isequal (isaLines (fullfile (here, 'probe_tree', 'modules.manifest')), ...
                   isaLines (fullfile (here, '..', '..', 'modules.manifest'))), ...
          'probe_tree/modules.manifest: instruction-set lines differ from the project''s');
  if ! isempty (regexp (computer (), '^(x86_64|amd64)', 'once'))
    probeFolder = fullfile (work, 'probe');
    addpath (toolboxFolder);
    build_modules (probeFolder, fullfile (here, 'probe_tree'));
    rmpath (toolboxFolder);
    check_probe_modules (probeFolder);
  end
unwind_protect_cleanup
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
  clear ringalign absdiff tentdiff;
end_unwind_protect
disp ('test_build_modules: all passed');
