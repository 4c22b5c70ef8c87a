function opts = descriptorDefaults()
% The descriptor options and their defaults: 5 distance rings times 12
% angle sectors, ring edges from 1/8 to 2 mean distances, straight-line
% (Euclidean) distances, each point in one bin.
opts = struct('RadialBins', 5, 'AngleBins', 12, 'RadialRange', [0.125 2], ...
              'Distance', 'euclidean', 'SoftBins', false);
end
