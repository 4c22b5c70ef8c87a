function use_modules_in (folder)
  % Puts folder first on the path and makes the next calls load its modules.
  addpath (folder);
  clear ringalign absdiff tentdiff;
  for name = {'ringalign', 'absdiff', 'tentdiff'}
    assert (strcmp (fileparts (which (name{1})), folder), '%s comes from %s', name{1}, which (name{1}));
  end
end
