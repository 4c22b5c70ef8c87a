function opts = checkOptions(caller, opts, names)
% The values of the options names of opts (by default all; any of
% optionDefaults' sets), each in the form its help states, checked by
% validateattributes or validatestring and returned in its checked form:
% numbers as double, flags as logical, names in lower case, RadialRange a
% row, Progress in seconds. A value out of its form raises
% caller:invalidOption with that option's own message (the built-ins'
% errors carry the hosts' identifiers, not the project's).
if nargin < 3
  names = fieldnames(opts)';
end
for name = names
  name = name{1};
  value = opts.(name);
  switch name
    case 'Penalty'
      value = double(checked(caller, name, value, {'numeric'}, {'real', 'scalar', 'nonnan'}, ...
                             'a real number'));
    case {'SeedCount', 'SearchSpan', 'Neighbours'}
      % SearchSpan may be left empty (chosen per pair); Inf tries every shift.
      if ~(strcmp(name, 'SearchSpan') && isempty(value) && isnumeric(value))
        expected = 'a whole number of at least 1, or Inf';
        value = checked(caller, name, value, {'numeric'}, {'real', 'scalar', 'nonnan', '>=', 1}, ...
                        expected);
        if isfinite(value)
          checked(caller, name, value, {'numeric'}, {'integer'}, expected);
        end
        value = double(value);
      end
    case {'RadialBins', 'AngleBins'}
      value = double(count(caller, name, value));
    case 'Workers'
      if ~(isempty(value) && isnumeric(value))
        value = double(count(caller, name, value));
      end
    case {'BothDirections', 'Mirror', 'SoftBins', 'SplitLibrary'}
      value = logical(checked(caller, name, value, {'logical', 'numeric'}, ...
                              {'real', 'scalar', 'binary'}, 'true or false'));
    case 'RadialRange'
      value = checked(caller, name, value, {'numeric'}, ...
                      {'real', 'numel', 2, 'finite', 'positive', 'increasing'}, ...
                      '[inner outer] with 0 < inner < outer');
      value = double(reshape(value, 1, 2));
    case 'Cost'
      value = choice(caller, name, value, {'absdiff', 'tentdiff'});
    case 'Distance'
      value = choice(caller, name, value, {'euclidean', 'inner'});
    case 'ClusterFiles'
      value = choice(caller, name, value, {'send', 'server'});
    case 'Progress'
      % true is 5 seconds between progress lines, false none.
      if islogical(value) && isscalar(value)
        value = 5 * double(value);
      else
        value = double(checked(caller, name, value, {'numeric'}, ...
                               {'real', 'scalar', 'finite', 'nonnegative'}, ...
                               'true, false or a number of seconds'));
      end
    case 'Cluster'
      if ~isempty(value)
        checked(caller, name, value, {'pconnections'}, {}, ...
                'the connections that pconnect returns (the parallel package of GNU Octave)');
      end
  end
  opts.(name) = value;
end
end

function value = checked(caller, name, value, classes, attributes, expected)
try
  validateattributes(value, classes, attributes);
catch
  error([caller ':invalidOption'], '%s: %s must be %s.', caller, name, expected);
end
end

function value = count(caller, name, value)
value = checked(caller, name, value, {'numeric'}, {'real', 'scalar', 'finite', 'positive', ...
                'integer'}, 'a positive whole number');
end

function value = choice(caller, name, value, choices)
% One of choices, whole, in any case (a string scalar as its char).
if isa(value, 'string') && isscalar(value)
  value = char(value);
end
chosen = '';
if ischar(value)
  try
    chosen = validatestring(value, choices);
  catch
  end
end
% validatestring also takes an abbreviation; an option's value is a whole name.
if isempty(chosen) || ~strcmpi(chosen, value)
  error([caller ':invalidOption'], '%s: %s must be %s.', caller, name, ...
        strjoin(strcat('''', choices, ''''), ' or '));
end
value = chosen;
end
