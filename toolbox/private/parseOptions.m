function opts = parseOptions(caller, opts, args)
% Name-value pairs from args over the defaults in opts. Names are matched
% without regard to case, as MATLAB's own functions do; the values are
% checked by the caller.
if mod(numel(args), 2) ~= 0
  error([caller ':invalidOption'], '%s: options come in name-value pairs.', caller);
end
names = fieldnames(opts);
for k = 1:2:numel(args)
  name = args{k};
  if isa(name, 'string') && isscalar(name)
    name = char(name);
  end
  if ~ischar(name) || size(name, 1) ~= 1
    error([caller ':invalidOption'], '%s: option names are character vectors.', caller);
  end
  hit = find(strcmpi(name, names));
  if isempty(hit)
    error([caller ':invalidOption'], '%s: unknown option ''%s''; the options are %s.', ...
          caller, name, strjoin(names', ', '));
  end
  opts.(names{hit}) = args{k + 1};
end
end
