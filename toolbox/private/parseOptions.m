function [opts, given] = parseOptions(caller, opts, args)
% Name-value pairs from args over the defaults in opts (an inputParser of
% opts' names: any case, whole names only, no struct of options). Any fault
% (an odd count, a name that is not one of them or not a name) raises
% caller:invalidOption. given lists the names given, whose values
% checkOptions then checks (the defaults are in their checked form).
names = fieldnames(opts);
given = {};
if mod(numel(args), 2) ~= 0
  error([caller ':invalidOption'], '%s: options come in name-value pairs.', caller);
end
if isempty(args)
  return;
end
parser = namesParser(names);
try
  parser.parse(args{:});
catch err
  % The host's text, without its own "function: " before it.
  reason = regexprep(err.message, '^[^:\s]*:\s*', '');
  error([caller ':invalidOption'], '%s: %s (the options are %s).', caller, reason, ...
        strjoin(names', ', '));
end
for k = 1:numel(names)
  if ~any(strcmp(parser.UsingDefaults, names{k}))
    opts.(names{k}) = parser.Results.(names{k});
    given{end + 1} = names{k};
  end
end
end

function parser = namesParser(names)
% One parser for each list of names, made once: making one takes longer
% than a call's parse. Only which names were given is read from it, so the
% defaults (a prepared library's own, or the function's) need not be its.
persistent lists parsers
key = strjoin(names', ',');
at = find(strcmp(lists, key), 1);
if isempty(at)
  parser = inputParser();
  parser.FunctionName = 'options';
  parser.CaseSensitive = false;
  parser.PartialMatching = false;
  parser.StructExpand = false;
  parser.KeepUnmatched = false;
  for k = 1:numel(names)
    parser.addParameter(names{k}, []);
  end
  lists{end + 1} = key;
  parsers{end + 1} = parser;
else
  parser = parsers{at};
end
end
