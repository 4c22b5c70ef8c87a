function use_modules_in (folder, names)
  % Puts folder first on the path and makes the next calls load its modules
  % (names, default every module of the project).
  if nargin < 2
    names = module_names ();
  end
  addpath (folder);
  clear (names{:});
  for name = names
    assert (strcmp (fileparts (which (name{1})), folder), '%s comes from %s', name{1}, which (name{1}));
  end
end
