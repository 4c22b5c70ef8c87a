function [opts, given] = parseOptions(caller, opts, args)
% Name-value pairs from args over the defaults in opts: whole names in any
% case, the last of a name given twice, no struct of options. Any fault (an
% odd count, a name that is not one of opts' or not a name) raises
% caller:invalidOption. given lists the names given, whose values
% checkOptions then checks (the defaults are in their checked form).
% A loop rather than inputParser: Octave's inputParser costs about 0.6 ms
% a call, a third of a whole ringmatch of 100 points.
names = fieldnames(opts);
given = {};
if mod(numel(args), 2) ~= 0
  error([caller ':invalidOption'], '%s: options come in name-value pairs.', caller);
end
for k = 1:2:numel(args)
  name = args{k};
  if isa(name, 'string') && isscalar(name)
    name = char(name);
  end
  if ~ischar(name) || size(name, 1) ~= 1
    error([caller ':invalidOption'], '%s: option names are character vectors.', caller);
  end
  hit = find(strcmpi(name, names), 1);
  if isempty(hit)
    error([caller ':invalidOption'], '%s: unknown option ''%s''; the options are %s.', ...
          caller, name, strjoin(names', ', '));
  end
  opts.(names{hit}) = args{k + 1};
  if ~any(strcmp(given, names{hit}))
    given{end + 1} = names{hit};
  end
end
end
