function settings = librarySettings(opts)
% ringmatch's checked options as ringlibrary's settings vector.
span = opts.SearchSpan;
if isempty(span)
  span = NaN;
end
settings = [opts.Penalty, opts.SeedCount, span, strcmp(opts.Cost, 'tentdiff'), ...
            opts.BothDirections, opts.Mirror];
end
