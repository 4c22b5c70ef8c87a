% The retrieval example on a library of 5 classes of 4 shapes (its default
% of 80 shapes is what make retrieval runs): the library is what its help
% says, every query's nearest other shape is of its class, and the scores
% it returns are the ones it prints (the picture is left out here).
1;

here = fileparts (mfilename ('fullpath'));
addpath (fullfile (here, '..', '..', 'examples'));
[printed, result] = evalc ('retrieve_shapes ('''', 1, [5 4])');
assert (numel (result.shapes) == 20 && isequal (accumarray (result.class, 1)', 4 * ones (1, 5)));
points = cellfun (@(S) size (S, 2), result.shapes);
assert (min (points) >= 48 && max (points) <= 80);
assert (result.nearestCorrect == 1, 'nearest of the same class: %.1f%%', 100 * result.nearestCorrect);
assert (result.bullsEye >= 0.9, 'bull''s-eye score: %.1f%%', 100 * result.bullsEye);
assert (! isempty (strfind (printed, sprintf ('(%.1f%%)', 100 * result.nearestCorrect))));
assert (! isempty (strfind (printed, sprintf ('%.1f%%.', 100 * result.bullsEye))));
% Whether the nearest shape runs the other way round is told right.
assert (result.directionCorrect == 1);
disp ('test_retrieve_shapes: all passed');
