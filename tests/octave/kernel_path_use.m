function kernel_path_use (wanted)
  % Sets RINGMATCH_KERNEL_PATH to wanted for the next calls; '' unsets it.
  if (isempty (wanted))
    unsetenv ('RINGMATCH_KERNEL_PATH');
  else
    setenv ('RINGMATCH_KERNEL_PATH', wanted);
  end
end
