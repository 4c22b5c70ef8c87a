function use_path_probe ()
  % Puts the tests' build of the modules (build/octave_probe, beside the
  % build's octave folder) first on the path: each of its calls appends the
  % kernel path it took to the file that RINGMATCH_PATH_LOG names.
  folder = fullfile (fileparts (fileparts (which ('absdiff'))), 'octave_probe');
  assert (exist (folder, 'dir') == 7, 'no probe modules in %s', folder);
  use_modules_in (folder);
end
