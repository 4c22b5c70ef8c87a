function value = checkCount(caller, name, value)
% A whole number of at least 1.
if ~isnumeric(value) || ~isreal(value) || ~isscalar(value) || ~isfinite(value) ...
    || value < 1 || value ~= round(value)
  error([caller ':invalidOption'], '%s: %s must be a positive whole number.', caller, name);
end
value = double(value);
end
