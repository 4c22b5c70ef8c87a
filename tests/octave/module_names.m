function names = module_names ()
  % The project's modules: one folder each in modules/, in alphabetical order.
  entries = dir (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'modules'));
  names = sort ({entries([entries.isdir] & ! strncmp ({entries.name}, '.', 1)).name});
end
