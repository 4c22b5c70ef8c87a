% The retrieval example: the library is what its help says, nearly every
% query's nearest other shape is of its class, and the scores it returns
% are the ones it prints (the picture is left out here).
1;

here = fileparts (mfilename ('fullpath'));
addpath (fullfile (here, '..', '..', 'examples'));
[printed, result] = evalc ('retrieve_shapes ('''', 1)');
assert (numel (result.shapes) == 80 && isequal (accumarray (result.class, 1)', 8 * ones (1, 10)));
points = cellfun (@(S) size (S, 2), result.shapes);
assert (min (points) >= 48 && max (points) <= 80);
assert (result.nearestCorrect >= 0.95, 'nearest of the same class: %.1f%%', 100 * result.nearestCorrect);
assert (result.bullsEye >= 0.85, 'bull''s-eye score: %.1f%%', 100 * result.bullsEye);
assert (! isempty (strfind (printed, sprintf ('(%.1f%%)', 100 * result.nearestCorrect))));
assert (! isempty (strfind (printed, sprintf ('%.1f%%.', 100 * result.bullsEye))));
% Whether the nearest shape runs the other way round is told right.
assert (result.directionCorrect >= 0.95);
disp ('test_retrieve_shapes: all passed');
