function taken = kernel_path_end ()
  % The kernel paths that the probe modules' calls took since
  % kernel_path_begin, one per call, and both variables unset.
  log = getenv ('RINGMATCH_PATH_LOG');
  unsetenv ('RINGMATCH_PATH_LOG');
  unsetenv ('RINGMATCH_KERNEL_PATH');
  taken = {};
  if (exist (log, 'file'))
    taken = strsplit (strtrim (fileread (log)), "\n");
    delete (log);
  end
end
