% ringchecksum against the checksum of prepared libraries as it was first
% defined in .m code (reference_prepared_checksum), bit for bit: on random
% descriptors, on every edge of the doubles' bits, on the libraries that
% ringprepare makes and on altered ones, so that libraries saved before
% still load and altered ones are still refused.
1;

function digest = compiled (L)
  % What toolbox/private/preparedChecksum.m computes.
  digest = ringchecksum (L.H, [L.version, reshape(L.counts, 1, []), L.descriptorSettings, ...
                               L.librarySettings]);
end

function L = library_of (H, counts)
  L = struct ('version', 1, 'counts', counts, 'descriptorSettings', [5 12 0.125 2 0 0 1 1], ...
              'librarySettings', [0.1 8 NaN 0 1 0], 'H', H);
end

function check_same (L, what)
  got = compiled (L);
  expected = reference_prepared_checksum (L);
  assert (isequal (got, expected), '%s: ringchecksum gives %s, the .m definition %s', what, ...
          mat2str (got), mat2str (expected));
  assert (all (got == round (got)) && all (got >= 0) && all (got < 2^53), '%s', what);
end

% Doubles from their bits: NaN payloads of both signs, quiet and signalling,
% -0, the subnormals' ends, Inf, the largest finite, and words whose halves
% are all ones (the largest word, 2^32 - 1).
bits = {'7FF8000000000000', 'FFF8000000000000', '7FF0000000000001', '7FF4000000000000', ...
        'FFFFFFFFFFFFFFFF', '7FFFFFFFFFFFFFFF', '8000000000000000', '0000000000000001', ...
        '000FFFFFFFFFFFFF', '800FFFFFFFFFFFFF', '7FF0000000000000', 'FFF0000000000000', ...
        '7FEFFFFFFFFFFFFF', '00000000FFFFFFFF', 'FFFFFFFF00000000', '3FF0000000000000'};
edges = hex2num (bits);
assert (isnan (edges(5)) && isequal (typecast (edges(5), 'uint64'), intmax ('uint64')));

rand ('seed', 27);
randn ('seed', 27);
cases = {};
% Random descriptors of the shapes the toolbox makes, and odd ones.
for sz = {[60 40], [12 7], [1 1], [3 100], [0 5], [5 0], [0 0], [61 3], [9000 3]}
  cases{end + 1} = {sprintf('random %dx%d', sz{1}), library_of(rand (sz{1}), [3 4])};
end
% The edges alone, everywhere in a matrix, beside whole numbers and shares.
E = reshape (edges(mod ((0:9 * 16 - 1) * 7, 16) + 1), 9, 16);
cases{end + 1} = {'edges', library_of(E, [5 7 9])};
cases{end + 1} = {'edges in the settings', setfield(library_of (rand (4, 6), [3 3]), ...
                                                    'librarySettings', reshape (edges, 1, []))};
cases{end + 1} = {'edges in every place', library_of([E; rand(3, 16); -E], 1:16)};
% More columns than the reference sums at once (its rows in blocks of 2^20).
cases{end + 1} = {'many columns', library_of(randn (1, 2^20 + 3), 3)};
for c = 1:numel (cases)
  check_same (cases{c}{2}, cases{c}{1});
end

% Libraries as ringprepare makes them (every option set that changes the
% descriptors), stored with the checksum of the definition, and the
% alterations that checkPrepared must refuse: still the definition's value.
t = 2 * pi * (0:39) / 40;
shapes = {[cos(t); sin(t)], (1 + 0.3 * cos (5 * t)) .* [cos(t); sin(t)], ...
          (1 + 0.2 * sin (3 * t(1:36))) .* [cos(t(1:36)); sin(t(1:36))]};
sets = {{}, {'Mirror', true, 'Cost', 'tentdiff'}, {'SoftBins', true, 'RadialBins', 3}, ...
        {'Distance', 'inner', 'BothDirections', false}};
for s = 1:numel (sets)
  L = ringprepare (shapes, sets{s}{:});
  assert (isequal (L.checksum, reference_prepared_checksum (L)), 'ringprepare, set %d', s);
  altered = {setfield(L, 'H', [L.H(:, 2:end), L.H(:, 1)]), setfield(L, 'H', L.H([2 1 3:end], :)), ...
             setfield(L, 'H', L.H + (L.H == L.H(7)) * eps), setfield(L, 'H', -L.H), ...
             setfield(L, 'H', L.H(:, 1:end - 1)), setfield(L, 'counts', L.counts([3 2 1])), ...
             setfield(L, 'H', [L.H, NaN(rows (L.H), 1)]), setfield(L, 'counts', [L.counts, 3]), ...
             setfield(L, 'librarySettings', [0.2, L.librarySettings(2:end)])};
  for a = 1:numel (altered)
    check_same (altered{a}, sprintf ('set %d, alteration %d', s, a));
    assert (! isequal (compiled (altered{a}), L.checksum), 'set %d, alteration %d', s, a);
  end
end

% H is read in place: a call leaves it as it was, bit for bit.
H = E;
before = typecast (H(:), 'uint64');
ringchecksum (H, 1);
assert (isequal (typecast (H(:), 'uint64'), before));

expect_error ('ringchecksum:invalidInput', @() ringchecksum (single (E), 1));
expect_error ('ringchecksum:tooManyInputs', @() ringchecksum (E, 1, 1));
disp ('test_ringchecksum: all passed');
