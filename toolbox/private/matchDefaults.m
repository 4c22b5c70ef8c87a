function opts = matchDefaults()
% The options of ringmatch and their defaults, the descriptor options
% included. An empty SearchSpan is chosen per pair from Q's point count.
opts = struct('Penalty', 0.1, 'SeedCount', 8, 'SearchSpan', [], 'Cost', 'absdiff', ...
              'BothDirections', true, 'Mirror', false);
descriptor = descriptorDefaults();
for name = fieldnames(descriptor)'
  opts.(name{1}) = descriptor.(name{1});
end
end
