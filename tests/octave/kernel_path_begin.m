function kernel_path_begin (wanted)
  % Sets RINGMATCH_KERNEL_PATH to wanted ('' unsets it) for the next calls of
  % the probe modules (use_path_probe) and starts a fresh log of the paths
  % they take; kernel_path_end reads it.
  if (isempty (wanted))
    unsetenv ('RINGMATCH_KERNEL_PATH');
  else
    setenv ('RINGMATCH_KERNEL_PATH', wanted);
  end
  setenv ('RINGMATCH_PATH_LOG', [tempname() '.paths']);
end
