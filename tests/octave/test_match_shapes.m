% The README's demo: both cost matrices recover the true starting point and
% nearly every correspondence (the picture is left out here).
1;

here = fileparts (mfilename ('fullpath'));
addpath (fullfile (here, '..', '..', 'examples'));
[printed, result] = evalc ('match_shapes ('''')');
assert (numel (result) == 2 && strcmp (result(1).name, 'absdiff') && strcmp (result(2).name, 'tentdiff'));
for r = result
  assert (r.start == r.trueStart, '%s: start found at %d, truly %d', r.name, r.start, r.trueStart);
  assert (r.correct >= 0.9, '%s: only %.0f%% matched', r.name, 100 * r.correct);
  assert (! isempty (strfind (printed, sprintf ('Q(%d)', r.start))));
end
disp ('test_match_shapes: all passed');
