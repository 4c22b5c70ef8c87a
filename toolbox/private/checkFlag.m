function value = checkFlag(caller, name, value)
% A logical scalar, or 0 or 1.
if ~(islogical(value) || isnumeric(value)) || ~isscalar(value) || ~(value == 0 || value == 1)
  error([caller ':invalidOption'], '%s: %s must be true or false.', caller, name);
end
value = logical(value);
end
