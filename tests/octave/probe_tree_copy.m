function probe_tree_copy (destination)
  % Copies the stand-in source tree probe_tree/ to destination and completes
  % it with the project's own build facts: every line of the project's
  % modules.manifest that is not about its modules and parts (instruction
  % sets, per-platform flags) is appended to the stand-in's manifest, and the
  % export files come from host/. So the probes check the rules and flags
  % the modules are built with, not a copy of them.
  here = fileparts (mfilename ('fullpath'));
  project = fullfile (here, '..', '..');
  copyfile (fullfile (here, 'probe_tree'), destination);
  lines = regexp (fileread (fullfile (project, 'modules.manifest')), '\r?\n', 'split');
  fid = fopen (fullfile (destination, 'modules.manifest'), 'a');
  for k = 1:numel (lines)
    name = regexp (lines{k}, '^(\w+) *=', 'tokens', 'once');
    if ! isempty (name) && isempty (regexp (name{1}, '_(USES|PARTS)$', 'once'))
      fprintf (fid, '%s\n', lines{k});
    end
  end
  fclose (fid);
  mkdir (fullfile (destination, 'host'));
  copyfile (fullfile (project, 'host', 'mex_exports.*'), fullfile (destination, 'host'));
end
