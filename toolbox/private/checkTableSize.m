function [needed, shape, neededText] = checkTableSize(caller, rowCount, columns, classes)
% Raises caller:outOfMemory when a table of rowCount-by-columns matrices,
% one per field of classes (each field's class: 'double', 'logical', ...),
% needs more than the memory free for it: on Linux, MemAvailable and
% SwapFree of /proc/meminfo; elsewhere only the allocation can tell. Called
% before any work, so that a table that cannot be held is refused at once.
% needed: its bytes, neededText the same in words; shape: 'rows-by-columns'.
bytesPerEntry = 0;
for name = fieldnames(classes)'
  bytesPerEntry = bytesPerEntry + bytesOf(classes.(name{1}));
end
needed = rowCount * columns * bytesPerEntry;
shape = sprintf('%d-by-%d', rowCount, columns);
neededText = formatBytes(needed);
available = availableMemory();
if needed > available
  error([caller ':outOfMemory'], ['%s: the %s table needs %s of memory, and %s is free: ' ...
        'compute it in blocks of rows (docs/parallel.md).'], caller, shape, ...
        neededText, formatBytes(available));
end
end

function bytes = bytesOf(className)
switch className
  case {'double', 'int64', 'uint64'}
    bytes = 8;
  case {'single', 'int32', 'uint32'}
    bytes = 4;
  case {'int16', 'uint16', 'char'}
    bytes = 2;
  otherwise
    bytes = 1;
end
end

function bytes = availableMemory()
% Memory and swap free for new data, in bytes; Inf where it is not known.
bytes = Inf;
try
  text = fileread('/proc/meminfo');
catch
  return;
end
free = regexp(text, '(?m)^(MemAvailable|SwapFree):\s*(\d+) kB', 'tokens');
if any(cellfun(@(t) strcmp(t{1}, 'MemAvailable'), free))
  bytes = 1024 * sum(cellfun(@(t) str2double(t{2}), free));
end
end

function text = formatBytes(bytes)
% Three digits at most before the unit.
units = {'kB', 'MB', 'GB', 'TB', 'PB', 'EB'};
k = 1;
bytes = bytes / 1e3;
while bytes >= 999.5 && k < numel(units)
  bytes = bytes / 1e3;
  k = k + 1;
end
text = sprintf('%.3g %s', bytes, units{k});
end
