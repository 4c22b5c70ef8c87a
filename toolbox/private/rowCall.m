function [isRow, job] = rowCall(arg)
% Whether the first argument of a public function is a worker's call for
% one row (made by runRows), and the job of that call: the data every row
% of the run shares. Workers call the public function because a new Octave
% session, or a server's, reaches only the functions on its path, not
% private ones. The job comes with the call, or from a file that runRows
% wrote once for the run (its full name, or a name found on the path, as on
% a cluster's servers); a worker reads the file once and keeps it.
persistent cachedName cachedJob
isRow = isstruct(arg) && isscalar(arg) && isfield(arg, 'ringmatchRowCall');
job = [];
if ~isRow
  return;
end
if isfield(arg, 'job')
  job = arg.job;
  return;
end
name = arg.jobFile;
if ~isequal(name, cachedName)
  file = name;
  if isempty(fileparts(name))
    file = file_in_loadpath(name);
  end
  if isempty(file)
    error('ringmatch:jobMissing', 'ringmatch: a worker cannot find the job file %s.', name);
  end
  loaded = load(file);
  cachedJob = loaded.job;
  cachedName = name;
end
job = cachedJob;
end
