function opts = checkDescriptorOptions(caller, opts)
% The values of the descriptor options, each in the form its help states.
opts.RadialBins = checkCount(caller, 'RadialBins', opts.RadialBins);
opts.AngleBins = checkCount(caller, 'AngleBins', opts.AngleBins);
range = opts.RadialRange;
if ~isnumeric(range) || ~isreal(range) || numel(range) ~= 2 || ~all(isfinite(range)) ...
    || ~(range(1) > 0) || ~(range(2) > range(1))
  error([caller ':invalidOption'], ['%s: RadialRange must be [inner outer] with ' ...
        '0 < inner < outer.'], caller);
end
opts.RadialRange = double(range(:)');
distance = opts.Distance;
if isa(distance, 'string') && isscalar(distance)
  distance = char(distance);
end
if ~ischar(distance) || ~any(strcmpi(distance, {'euclidean', 'inner'}))
  error([caller ':invalidOption'], '%s: Distance must be ''euclidean'' or ''inner''.', caller);
end
opts.Distance = lower(distance);
opts.SoftBins = checkFlag(caller, 'SoftBins', opts.SoftBins);
end

function value = checkCount(caller, name, value)
if ~isnumeric(value) || ~isreal(value) || ~isscalar(value) || ~isfinite(value) ...
    || value < 1 || value ~= round(value)
  error([caller ':invalidOption'], '%s: %s must be a positive whole number.', caller, name);
end
value = double(value);
end
