% ringalign end to end in Octave.
1;

% The 4 x 4 worked example, and the grouping case that separates the down
% and right candidates.
[match, total] = ringalign ([0 0 0 1; 0 0 0 0; 0 1 4 1; 0 0 0 0], 1);
assert (match, [1 3 4 4]);
assert (total, 3);
[match, total] = ringalign ([0 0 9; 0 9 0.1; 9 0.1 0.4], 0.1);
assert (match, [1 1 2]);
assert (total == (0.1 + 0.4) + 0.2);

% The direct path: defaults and rounding give the same outputs; extra inputs
% and the elements after the first change nothing.
rand ('seed', 3);
cost = rand (6, 9) * 4;
costCopy = cost;
[m0, t0] = ringalign (cost, 0.3);
[m1, t1] = ringalign (cost, 0.3, 1);
[m2, t2] = ringalign (cost, 0.3, 1, 1);
[m3, t3] = ringalign (cost, 0.3, 1.4, 0.6);
[m4, t4] = ringalign (cost, [0.3 7; 7 7], [1 5], int8 ([1 9]), 'ignored');
assert (isequal (m0, m1, m2, m3, m4) && isequal (t0, t1, t2, t3, t4));
assert (size (m0), [1 6]);
assert (size (t0), [1 1]);
assert (isequal (cost, costCopy));

% Against the plain Octave definition, on both paths, bit for bit.
cases = {{}, {2}, {1, 2}, {3, 3}, {9, 1}, {2.5, 1.49}, {Inf, 1}, {1, 1e12}};
for k = 1:numel (cases)
  for shape = [1 1; 1 5; 5 1; 6 9; 9 6]'
    c = floor (rand (shape') * 8) / 2;  % many ties
    args = cases{k};
    [m, t] = ringalign (c, 0.5, args{:});
    [rm, rt] = reference_ringalign (c, 0.5, args{:});
    assert (isequal (m, rm) && isequal (t, rt), 'case %d, %dx%d', k, shape);
  end
end

% Messages, exactly as printed, with no line breaks added.
[out, match, total] = evalc ('[match, total] = ringalign (1e8, 1)');
assert (strcmp (out, 'Terminate without computing C,  T=100000000.000000'));
assert (match == 5 && total == 1e8);
[out, match, total] = evalc ('[match, total] = ringalign (rand (3, 4), 0.5, 0, 3)');
assert (strcmp (out, sprintf ('\n\tId_best=%d !!!!!!!\n', -1)));
assert (isequal (match, [17 17 17]) && total == 16000);
[out, match] = evalc ('match = ringalign (rand (3, 4), 0.5, -Inf)');
assert (isequal (match, [17 17 17]));
shiftNaming = [1e9 + 1000 * (0:3); zeros(1, 4)];
[out, match] = evalc ('match = ringalign (shiftNaming, 0, 2)');
[~, ~, expected] = reference_ringalign (shiftNaming, 0, 2);
assert (strcmp (out, expected));
assert (strcmp (out, ['Terminate without computing C,  T=1000000000.000000' ...
                      'Terminate without computing C,  T=1000002000.000000' ...
                      sprintf('\n\tId_best=%d !!!!!!!\n', -1)]));

% The first evaluated of the cheapest shifts wins, mapped to unshifted columns.
[match, total] = ringalign ([5 5 1 5 5 5 5 5 1 5; zeros(1, 10)], 0, 3, 3);
assert (match, [3 4]);
assert (total, 1);

% A NaN cost or penalty terminates. A NaN penalty makes every window total
% NaN, so no shift is accepted: the marker and 4000*N; a NaN cost leaves the
% windows that avoid it, and the call prints nothing.
c = reshape (mod ((0:29) * 2.713 + 0.5, 4), 5, 6); c(2, 3) = NaN;
out = evalc ('[m, t] = ringalign (c, NaN, 6, 2);');
assert (strcmp (out, sprintf ('\n\tId_best=%d !!!!!!!\n', -1)));
assert (isequal (m, repmat (25, 1, 5)) && t == 24000);
out = evalc ('[m, t] = ringalign (c, 0.5, 6, 2);');
[rm, rt, rout] = reference_ringalign (c, 0.5, 6, 2);
assert (isempty (out) && isempty (rout));
assert (isequal (m, rm) && t == rt && all (m <= 6));

% Inputs that Octave stores lazily (ranges, diagonal matrices) give what
% their full forms give.
[m, t] = ringalign (eye (4), 0.5, 2, 2);
[fm, ft] = ringalign (full (eye (4)), 0.5, 2, 2);
assert (isequal (m, fm) && isequal (t, ft));
assert (isequal (ringalign (1:5, 1:2), ringalign ([1 2 3 4 5], [1 2])));

% One output, or none, is fine.
m = ringalign (cost, 0.3);
assert (isequal (m, m0));
ringalign (cost, 0.3);
assert (isequal (ans, m0));

% The bad-call table (tests/bad_calls.tsv): identified errors, and calls that
% must return; Octave carries on after each.
for row = bad_call_table ('ringalign')
  run_bad_call ('ringalign', row);
  assert (ringalign (1, 0) == 1);
end
disp ('test_ringalign: all passed');
