function taken = kernel_path_log (what)
  % The log of the kernel paths that the probe modules' calls take
  % (use_path_probe): kernel_path_log ('start') starts a fresh one;
  % kernel_path_log ('read') returns the paths taken since, one per call, in
  % order, and ends it.
  taken = {};
  switch (what)
    case 'start'
      setenv ('RINGMATCH_PATH_LOG', [tempname() '.paths']);
    case 'read'
      log = getenv ('RINGMATCH_PATH_LOG');
      unsetenv ('RINGMATCH_PATH_LOG');
      if (exist (log, 'file'))
        taken = strsplit (strtrim (fileread (log)), "\n");
        delete (log);
      end
  end
end
