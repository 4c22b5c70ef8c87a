function n = usableCores()
% The number of cores this Octave process may run on, whatever
% OMP_NUM_THREADS says (nproc() follows it; the workers here are processes,
% not threads): the processors of its affinity mask (nproc('current')),
% bounded by the CPU quota of its control group where Linux sets one (a
% container started with a CPU limit, cgroup v2's cpu.max or v1's
% cpu.cfs_quota_us), rounded up. At least 1.
n = nproc('current');
quota = cgroupQuota();
if quota > 0
  n = min(n, ceil(quota));
end
n = max(1, n);
end

function quota = cgroupQuota()
% Cores' worth of CPU time the control group may use, or 0 for no limit.
quota = 0;
if ~exist('/proc/self/cgroup', 'file')
  return;
end
files = {};
% cgroup v2: the line 0::/path names the group below the unified mount.
groups = readText('/proc/self/cgroup');
found = regexp(groups, '(?m)^0::(\S*)$', 'tokens', 'once');
if ~isempty(found)
  files{end + 1} = {fullfile('/sys/fs/cgroup', found{1}, 'cpu.max')};
end
files{end + 1} = {'/sys/fs/cgroup/cpu.max'};
files{end + 1} = {'/sys/fs/cgroup/cpu/cpu.cfs_quota_us', '/sys/fs/cgroup/cpu/cpu.cfs_period_us'};
for k = 1:numel(files)
  names = files{k};
  if ~all(cellfun(@(name) exist(name, 'file') ~= 0, names))
    continue;
  end
  values = str2double(strsplit(strtrim(strjoin(cellfun(@readText, names, ...
                                                       'UniformOutput', false), ' '))));
  % "max 100000" (v2) or -1 (v1) is no limit.
  if numel(values) == 2 && values(1) > 0 && values(2) > 0
    quota = values(1) / values(2);
  end
  return;
end
end

function text = readText(name)
text = '';
try
  text = fileread(name);
catch
end
end
