function value = checkChoice(caller, name, value, choices)
% One of the names choices, in any case (a string scalar as its char),
% returned in lower case.
if isa(value, 'string') && isscalar(value)
  value = char(value);
end
if ~ischar(value) || ~any(strcmpi(value, choices))
  error([caller ':invalidOption'], '%s: %s must be %s.', caller, name, ...
        strjoin(strcat('''', choices, ''''), ' or '));
end
value = lower(value);
end
