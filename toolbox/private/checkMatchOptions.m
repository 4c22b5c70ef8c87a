function opts = checkMatchOptions(caller, opts)
% The values of ringmatch's options, each in the form its help states.
if ~isnumeric(opts.Penalty) || ~isreal(opts.Penalty) || ~isscalar(opts.Penalty) ...
    || isnan(opts.Penalty)
  error([caller ':invalidOption'], '%s: Penalty must be a real number.', caller);
end
opts.Penalty = double(opts.Penalty);
opts.SeedCount = checkSearchCount(caller, 'SeedCount', opts.SeedCount);
if ~isempty(opts.SearchSpan) || ~isnumeric(opts.SearchSpan)
  opts.SearchSpan = checkSearchCount(caller, 'SearchSpan', opts.SearchSpan);
end
opts.Cost = checkChoice(caller, 'Cost', opts.Cost, {'absdiff', 'tentdiff'});
opts.BothDirections = checkFlag(caller, 'BothDirections', opts.BothDirections);
opts.Mirror = checkFlag(caller, 'Mirror', opts.Mirror);
opts = checkDescriptorOptions(caller, opts);
end

function value = checkSearchCount(caller, name, value)
% A whole number of at least 1, or Inf (every shift).
if ~isnumeric(value) || ~isreal(value) || ~isscalar(value) || isnan(value) || value < 1 ...
    || (isfinite(value) && value ~= round(value))
  error([caller ':invalidOption'], '%s: %s must be a whole number of at least 1, or Inf.', ...
        caller, name);
end
value = double(value);
end
