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
opts.Distance = checkChoice(caller, 'Distance', opts.Distance, {'euclidean', 'inner'});
opts.SoftBins = checkFlag(caller, 'SoftBins', opts.SoftBins);
end
