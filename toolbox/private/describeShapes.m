function [H, counts, forward] = describeShapes(caller, shapes, name, opts, candidates)
% The descriptors of a cell array of contours in the form ringlibrary takes:
% every shape's columns one after another, and its point counts. With
% candidates true, each shape holds in turn the candidates that ringmatch
% tries (candidateDescriptors: as it runs, the other way round, mirrored);
% forward then holds the shapes as they run alone, as queries.
if ~iscell(shapes)
  error([caller ':invalidShapes'], '%s: %s must be a cell array of contours.', caller, name);
end
K = numel(shapes);
blocks = cell(1, K);
plain = cell(1, K);
counts = zeros(1, K);
for k = 1:K
  S = checkContour(caller, shapes{k}, sprintf('%s{%d}', name, k));
  counts(k) = size(S, 2);
  if candidates
    views = candidateDescriptors(S, opts);
    plain{k} = views{1};
    blocks{k} = [views{:}];
  else
    plain{k} = logPolarHistogram(S, opts);
  end
end
rows = opts.RadialBins * opts.AngleBins;
forward = [zeros(rows, 0), plain{:}];
if candidates
  H = [zeros(rows, 0), blocks{:}];
else
  H = forward;
end
end
