function L = ringprepare(library, varargin)
%RINGPREPARE  A library of contours described once, for many queries.
%   L = RINGPREPARE(library)
%   L = RINGPREPARE(library, 'Name', value, ...)
%   L = RINGPREPARE(L, moreShapes)
%
%   Describes every contour of library as RINGNEAREST and RINGMATCHALL do
%   at each call (each candidate that RINGMATCH tries: as it runs, the
%   other way round, mirrored), and keeps the descriptors with the options
%   that made them in a plain struct that SAVE and LOAD keep (MATLAB and
%   Octave alike). RINGNEAREST(queries, L, k) and RINGMATCHALL(queries, L)
%   or RINGMATCHALL(L) then take L in place of the cell array of contours
%   and describe only the queries; their results are, bit for bit, those
%   of the same call with the contours. L may also stand for the queries
%   (its shapes as they run), as in RINGNEAREST(L, L, w), the neighbour
%   graph that RINGRERANK takes.
%   RINGPREPARE(L, moreShapes) appends the contours of the cell array
%   moreShapes, described with L's options, to L's shapes (their indices
%   follow L's), without describing L's shapes again: the result is that
%   of preparing all the contours at once. It takes no options. moreShapes
%   may be a prepared library of the same options (a library prepared in
%   blocks, on several machines): its shapes are appended as they are.
%   A library prepared with 'Neighbours', w also keeps its neighbour graph,
%   [L.neighbourIdx, L.neighbourTotals] = RINGNEAREST(L, L, w), bit for
%   bit, for RINGRERANK's query form: [idx2, score2] = RINGRERANK(idx,
%   totals, L.neighbourIdx, L.neighbourTotals) with [idx, totals] =
%   RINGNEAREST(queries, L, w) re-ranks new queries without the graph
%   being made again. RINGPREPARE(L, moreShapes) extends it: each shape's
%   row merged with its nearest among the added shapes, the added shapes'
%   rows against all of L (the graph of preparing all at once; the graph
%   of a prepared moreShapes is not used). Making it is a RINGNEAREST call
%   of K queries, on the engine that RINGNEAREST chooses by default.
%
%   Inputs:
%     library     cell array of K closed contours (2-by-n real matrices of
%                 n >= 3 points, as RINGMATCH takes them).
%     L           a prepared library.
%     moreShapes  cell array of contours to add, or a prepared library.
%
%   Options (names in any case): RINGMATCH's options ('Penalty',
%   'SeedCount', 'SearchSpan', 'Cost', 'BothDirections', 'Mirror',
%   'RadialBins', 'AngleBins', 'RadialRange', 'Distance', 'SoftBins').
%   They are L's own: a call with L takes them from L, and refuses options
%   of other values (ringnearest:preparedMismatch), since the descriptors
%   or the matching would then not be those of that call. Besides them:
%     'Neighbours'  w, a whole number of at least 1 or Inf: keep the
%                   neighbour graph of width min(w, K) (default: none).
%
%   Output: L, a struct with the fields
%     format              'ringprepare'.
%     version             the version of this format (1); a toolbox that
%                         reads another refuses L (preparedVersion).
%     options             the options, checked (RINGMATCH's form).
%     descriptorSettings, librarySettings
%                         the same as the compiled calls' settings.
%     candidates          the number of candidates of each shape (2 with
%                         the defaults: both directions).
%     counts              1-by-K: each shape's number of points.
%     H                   the descriptors, (RadialBins*AngleBins)-by-
%                         (candidates*sum(counts)): each shape's
%                         candidates in turn (RINGLIBRARY's HL).
%     neighbours, neighbourIdx, neighbourTotals
%                         only with 'Neighbours': w, and the K-by-min(w, K)
%                         idx and totals of RINGNEAREST(L, L, w).
%     checksum            four whole numbers: RINGCHECKSUM(H, [version,
%                         counts, descriptorSettings, librarySettings]),
%                         with the graph's neighbours, neighbourIdx(:)'
%                         and neighbourTotals(:)' after them where L has
%                         one,
%                         an exact integer checksum of their bits (each
%                         double's two 32-bit words; sums of H's columns,
%                         of those weighted by place, of its rows weighted
%                         by place, and of the other words weighted by
%                         place, modulo 65521), the same on every
%                         platform and host (docs/design/
%                         prepared_library.md).
%   A call with L checks the version, the fields, the checksum and the
%   options before anything runs: an L altered since (a field changed,
%   added or removed, a value of H or counts changed or moved) is refused
%   (preparedCorrupted), never ranked. The checksum is not a cryptographic
%   one: it guards against mistakes, not against a crafted L.
%   Memory: H takes 8*RadialBins*AngleBins bytes per point and candidate
%   (960 bytes per point with the defaults: 96 kB for a contour of 100
%   points); a neighbour graph 16*min(w, K) bytes per shape. Each call
%   with L reads H once more, in place, for the checksum (RINGCHECKSUM):
%   a small part of a query's time (docs/performance.md, "One query
%   against a prepared library").
%
%   Errors (identifier: raised when):
%     ringprepare:invalidShapes      library or moreShapes is not a cell
%                                    array of contours.
%     ringprepare:invalidContour     a contour is not a 2-by-n real
%                                    matrix, holds NaN or Inf, or all its
%                                    points coincide.
%     ringprepare:tooFewPoints       a contour has fewer than 3 points.
%     ringprepare:invalidOption      an unknown option name, a name without
%                                    a value, a value out of its range, or
%                                    options given with L.
%     ringprepare:preparedVersion    L is of another version of the
%                                    format.
%     ringprepare:preparedCorrupted  L (or moreShapes, prepared) was
%                                    altered since it was prepared.
%     ringprepare:preparedMismatch   moreShapes is a library prepared with
%                                    other options than L.
%   RINGNEAREST and RINGMATCHALL raise the same errors under their own
%   names (preparedMismatch for options given that differ from L's).
%
%   Example:
%     t = 2*pi*(0:49)/50;
%     circle = [cos(t); sin(t)];
%     star = (1 + 0.4*[cos(5*t); cos(5*t)]) .* circle;
%     L = ringprepare({circle, star});
%     L = ringprepare(L, {2*star(:, [11:50 1:10]), 3*circle});
%     [idx, totals] = ringnearest({1.5*star}, L, 2, 'Workers', 1)
%     % idx = [2 3], as with the four contours themselves
%
%   See also RINGNEAREST, RINGMATCHALL, RINGLIBRARY, RINGDESCRIBE, RINGCHECKSUM.

if nargin < 1
  error('ringprepare:invalidShapes', 'ringprepare: give a cell array of contours.');
end
if isPrepared(library)
  [HL, counts] = checkPrepared('ringprepare', library);
  more = {};
  if ~isempty(varargin)
    more = varargin{1};
  end
  if numel(varargin) > 1
    error('ringprepare:invalidOption', ['ringprepare: a prepared library keeps its own ' ...
          'options: add shapes with ringprepare(L, moreShapes) alone.']);
  end
  opts = library.options;
  if isPrepared(more)
    % Prepared with the same options: its descriptors are taken as they are.
    [added, addedCounts] = checkPrepared('ringprepare', more, opts);
  else
    [added, addedCounts] = describeShapes('ringprepare', more, 'moreShapes', opts, true);
  end
  L = prepared(opts, [HL, added], [counts, addedCounts], []);
  if isfield(library, 'neighbours')
    L = appendGraph(library, L, prepared(opts, added, addedCounts, []));
  end
  return;
end
defaults = optionDefaults('match');
defaults.Neighbours = [];
[opts, given] = parseOptions('ringprepare', defaults, varargin);
neighbours = opts.Neighbours;
opts = checkOptions('ringprepare', rmfield(opts, 'Neighbours'), given(~strcmp(given, 'Neighbours')));
if any(strcmp(given, 'Neighbours'))
  graph = checkOptions('ringprepare', struct('Neighbours', neighbours));
  neighbours = graph.Neighbours;
end
[HL, counts] = describeShapes('ringprepare', library, 'library', opts, true);
L = prepared(opts, HL, counts, []);
if ~isempty(neighbours)
  % Each shape's nearest of the library, itself included (RINGNEAREST(L, L, w)).
  [idx, totals] = nearest(L, L, neighbours);
  L = prepared(opts, HL, counts, struct('width', neighbours, 'idx', idx, 'totals', totals));
end
end

function L = prepared(opts, HL, counts, graph)
% The prepared library's struct, its fields in preparedFormat's order: with
% a neighbour graph (width, idx, totals) its fields before the checksum.
version = preparedFormat();
L = struct('format', 'ringprepare', 'version', version, 'options', opts, ...
           'descriptorSettings', descriptorSettings(opts, true), ...
           'librarySettings', librarySettings(opts), ...
           'candidates', 1 + opts.BothDirections + opts.Mirror + (opts.BothDirections && opts.Mirror), ...
           'counts', reshape(counts, 1, []), 'H', HL);
if ~isempty(graph)
  L.neighbours = graph.width;
  L.neighbourIdx = graph.idx;
  L.neighbourTotals = graph.totals;
end
L.checksum = [];
L.checksum = preparedChecksum(L);
end

function L = appendGraph(old, L, added)
% The neighbour graph of L, old's shapes followed by those of added, from
% old's graph: each old shape's row merged with its nearest among the added
% shapes, and the added shapes' rows against all of L. A row of the whole
% library's sorted totals is the sorted merge of its parts' (each pair's
% total depends on that pair alone; ties in library order, NaN last), so
% the graph is the one of preparing L at once (docs/design/
% prepared_library.md).
w = old.neighbours;
before = numel(old.counts);
K = numel(L.counts);
width = min(w, K);
[newIdx, newTotals] = nearest(old, added, w);
idx = [old.neighbourIdx, newIdx + before];
totals = [old.neighbourTotals, newTotals];
mergedIdx = zeros(before, width);
mergedTotals = zeros(before, width);
for i = 1:before
  % Increasing total, NaN last, equal totals in library order.
  key = [isnan(totals(i, :))', totals(i, :)', idx(i, :)'];
  key(isnan(key(:, 2)), 2) = 0;
  [~, order] = sortrows(key);
  mergedIdx(i, :) = idx(i, order(1:width));
  mergedTotals(i, :) = totals(i, order(1:width));
end
[addedIdx, addedTotals] = nearest(added, L, w);
L = prepared(L.options, L.H, L.counts, struct('width', w, 'idx', [mergedIdx; addedIdx], ...
             'totals', [mergedTotals; addedTotals]));
end

function [idx, totals] = nearest(queries, library, w)
% RINGNEAREST on prepared libraries, as the graph is defined; the point
% counts were warned about, if at all, when they were described.
state = warning('off', 'ringnearest:mixedPointCounts');
cleaner = onCleanup(@() warning(state));
[idx, totals] = ringnearest(queries, library, w);
end

%!shared shapes, queries
%! % Two classes, turned, scaled, started elsewhere, one traversed the
%! % other way, of mixed point counts; a duplicate (equal totals).
%! at = @(n, s) 2 * pi * mod ((0:n - 1) / n + s, 1);
%! blob = @(t) (1 + 0.25 * cos (3 * t) + 0.15 * sin (2 * t + 0.4)) .* [cos(t); sin(t)];
%! star = @(t) (1 + 0.3 * cos (5 * t)) .* [cos(t); sin(t)];
%! turn = [cos(2), -sin(2); sin(2), cos(2)];
%! shapes = {blob(at (40, 0)), star(at (40, 0)), 3 * turn * blob(at (36, 0.3)), ...
%!           fliplr(0.5 * turn * star(at (40, 0.6))), star(at (44, 0.25))};
%! shapes{end + 1} = shapes{2};
%! queries = {turn * blob(at (40, 0.1)), [-shapes{4}(1, :); shapes{4}(2, :)]};

%!test
%! % Bit for bit the calls with the contours, on every option set that
%! % changes the descriptors or the candidates; a library prepared in two
%! % parts (or from an empty one) is the one prepared at once.
%! warning ('off', 'ringnearest:mixedPointCounts', 'local');
%! warning ('off', 'ringmatchall:mixedPointCounts', 'local');
%! sets = {{}, {'Mirror', true, 'Cost', 'tentdiff'}, {'BothDirections', false, 'Penalty', 0.3}, ...
%!         {'SoftBins', true, 'RadialBins', 3, 'AngleBins', 7, 'SearchSpan', 4}, ...
%!         {'Distance', 'inner', 'Mirror', true, 'BothDirections', false}};
%! for s = 1:numel (sets)
%!   o = sets{s};
%!   L = ringprepare (shapes, o{:});
%!   assert (isequaln (ringprepare (ringprepare (shapes(1:2), o{:}), shapes(3:end)), L));
%!   assert (isequaln (ringprepare (ringprepare ({}, o{:}), shapes), L));
%!   assert (isequaln (ringprepare (ringprepare (shapes(1:3), o{:}), ringprepare (shapes(4:end), o{:})), L));
%!   [idx, totals, info] = ringnearest (queries, shapes, 4, 'Workers', 1, o{:});
%!   [idxL, totalsL, infoL] = ringnearest (queries, L, 4, 'Workers', 1);
%!   assert (isequal (idxL, idx) && isequal (totalsL, totals) && isequaln (infoL, info));
%!   [T, info] = ringmatchall (queries, shapes, 'Workers', 1, o{:});
%!   [TL, infoL] = ringmatchall (queries, L, 'Workers', 1, o{:});   % its own options again
%!   assert (isequal (TL, T) && isequaln (infoL, info));
%!   [T, info] = ringmatchall (shapes, 'Workers', 1, o{:});
%!   [TL, infoL] = ringmatchall (L, 'Workers', 1);
%!   assert (isequal (TL, T) && isequaln (infoL, info));
%!   assert (isequal (ringmatchall (L, L, 'Workers', 1), T));
%!   [idx, totals] = ringnearest (shapes, shapes, 3, 'Workers', 1, o{:});
%!   [idxL, totalsL] = ringnearest (L, L, 3, 'Workers', 1);
%!   assert (isequal (idxL, idx) && isequal (totalsL, totals));
%!   [idxL, totalsL] = ringnearest (L, shapes, 3, 'Workers', 1);   % L's options for both
%!   assert (isequal (idxL, idx) && isequal (totalsL, totals));
%! end

%!test
%! % save and load keep it, in Octave's text and binary and MATLAB's formats.
%! warning ('off', 'ringnearest:mixedPointCounts', 'local');
%! L = ringprepare (shapes, 'SoftBins', true);
%! file = [tempname() '.mat'];
%! for format = {'-text', '-binary', '-v7', '-v6'}
%!   save (format{1}, file, 'L');
%!   loaded = load (file);
%!   delete (file);
%!   assert (isequaln (loaded.L, L));
%!   assert (isequal (ringnearest (queries, loaded.L, 2, 'Workers', 1), ...
%!                    ringnearest (queries, shapes, 2, 'Workers', 1, 'SoftBins', true)));
%! end

%!test
%! % An empty library.
%! L = ringprepare ({});
%! assert (size (ringnearest (queries, L, 3, 'Workers', 1)), [2 0]);
%! assert (size (ringmatchall (L, 'Workers', 1)), [0 0]);

%!function expect_id (id, call)
%!  try
%!    call ();
%!  catch err
%!    assert (err.identifier, id);
%!    return;
%!  end
%!  error ('no error: %s expected', id);
%!endfunction

%!test
%! % The neighbour graph is RINGNEAREST(L, L, w), bit for bit (ties among
%! % the twins in library order), also when shapes are added (to an empty
%! % library, or a prepared library), and RINGRERANK takes it; save and load
%! % keep it; the checksum guards it.
%! warning ('off', 'ringnearest:mixedPointCounts', 'local');
%! for o = {{}, {'Mirror', true, 'BothDirections', false}}
%!   for w = [2 Inf]
%!     L = ringprepare (shapes, o{1}{:}, 'Neighbours', w);
%!     [idx, totals] = ringnearest (L, L, w, 'Workers', 1);
%!     assert (isequal (L.neighbourIdx, idx) && isequal (L.neighbourTotals, totals));
%!     assert (isequal (L.neighbours, w));
%!     assert (isequaln (ringprepare (ringprepare (shapes(1:2), o{1}{:}, 'Neighbours', w), shapes(3:end)), L));
%!     assert (isequaln (ringprepare (ringprepare ({}, o{1}{:}, 'Neighbours', w), ...
%!                                    ringprepare (shapes, o{1}{:})), L));
%!   end
%! end
%! [qi, qt] = ringnearest (queries, L, 3, 'Workers', 1);
%! assert (isequal (nthargout (1:2, @ringrerank, qi, qt, L.neighbourIdx, L.neighbourTotals), ...
%!                  nthargout (1:2, @ringrerank, qi, qt, idx, totals)));
%! file = [tempname() '.mat'];
%! save ('-v7', file, 'L');
%! loaded = load (file);
%! delete (file);
%! assert (isequaln (loaded.L, L));
%! assert (isequal (ringnearest (queries, loaded.L, 2, 'Workers', 1), ringnearest (queries, L, 2, 'Workers', 1)));
%! altered = {@(X) setfield (X, 'neighbourIdx', X.neighbourIdx(:, [2 1 3:end])), ...
%!            @(X) setfield (X, 'neighbourTotals', X.neighbourTotals + eps), ...
%!            @(X) setfield (X, 'neighbours', 3), @(X) rmfield (X, 'neighbours'), ...
%!            @(X) rmfield (X, {'neighbours', 'neighbourIdx', 'neighbourTotals'}), ...
%!            @(X) setfield (X, 'neighbourIdx', single (X.neighbourIdx))};
%! for a = 1:numel (altered)
%!   expect_id ('ringnearest:preparedCorrupted', @() ringnearest (queries, altered{a}(L), 2, 'Workers', 1));
%! end

%!test
%! % Other options than the library's, another version, or any alteration
%! % is refused by each function that takes it, never ranked.
%! warning ('off', 'ringnearest:mixedPointCounts', 'local');
%! warning ('off', 'ringmatchall:mixedPointCounts', 'local');
%! L = ringprepare (shapes);
%! mismatch = {{'Penalty', 0.2}, {'Mirror', true}, {'BothDirections', false}, {'SoftBins', true}, ...
%!             {'RadialBins', 4}, {'RadialRange', [0.125 3]}, {'Distance', 'inner'}, {'SearchSpan', 3}, ...
%!             {'Cost', 'tentdiff'}, {'SeedCount', 4}};
%! for m = 1:numel (mismatch)
%!   expect_id ('ringnearest:preparedMismatch', @() ringnearest (queries, L, 2, 'Workers', 1, mismatch{m}{:}));
%!   expect_id ('ringmatchall:preparedMismatch', @() ringmatchall (L, 'Workers', 1, mismatch{m}{:}));
%! end
%! altered = {@(X) setfield (X, 'version', 2), @(X) rmfield (X, 'version'), ...
%!            @(X) setfield (X, 'H', [X.H(:, 2:end), X.H(:, 1)]), ...
%!            @(X) setfield (X, 'H', X.H([2 1 3:end], :)), ...
%!            @(X) setfield (X, 'H', X.H + (X.H == X.H(7)) * eps), ...
%!            @(X) setfield (X, 'H', X.H(:, 1:end - 1)), @(X) setfield (X, 'counts', X.counts([1 3 2 4:end])), ...
%!            @(X) setfield (X, 'counts', X.counts(1:end - 1)), @(X) setfield (X, 'checksum', []), ...
%!            @(X) setfield (X, 'options', setfield (X.options, 'Penalty', 0.2)), ...
%!            @(X) setfield (X, 'options', setfield (X.options, 'Mirror', true)), ...
%!            @(X) setfield (X, 'librarySettings', [0.2, X.librarySettings(2:end)]), ...
%!            @(X) setfield (X, 'candidates', 1), @(X) setfield (X, 'extra', 1), ...
%!            @(X) setfield (X, 'H', single (X.H)), @(X) setfield (X, 'options', 1), ...
%!            @(X) setfield (X, 'options', setfield (X.options, 'Extra', 1)), ...
%!            @(X) setfield (X, 'options', setfield (X.options, 'Mirror', 2)), ...
%!            @(X) setfield (X, 'version', true)};
%! ids = {'preparedVersion', 'preparedVersion', 'preparedCorrupted'};
%! for a = 1:numel (altered)
%!   X = altered{a}(L);
%!   id = ids{min (a, 3)};
%!   expect_id (['ringnearest:' id], @() ringnearest (queries, X, 2, 'Workers', 1));
%!   expect_id (['ringmatchall:' id], @() ringmatchall (X, 'Workers', 1));
%!   expect_id (['ringmatchall:' id], @() ringmatchall (queries, X, 'Workers', 1));
%!   expect_id (['ringnearest:' id], @() ringnearest (X, L, 2, 'Workers', 1));
%!   expect_id (['ringprepare:' id], @() ringprepare (X, queries));
%! end

%!error id=ringprepare:invalidShapes ringprepare ()
%!error id=ringprepare:invalidShapes ringprepare (rand (2, 5))
%!error id=ringprepare:invalidShapes ringprepare (ringprepare ({rand(2, 5)}), rand (2, 5))
%!error id=ringprepare:invalidOption ringprepare ({rand(2, 5)}, 'Workers', 1)
%!error id=ringprepare:invalidOption ringprepare ({rand(2, 5)}, 'Penalty')
%!error id=ringprepare:invalidOption ringprepare ({rand(2, 5)}, 'RadialBins', 0)
%!error id=ringprepare:invalidOption ringprepare ({rand(2, 5)}, 'Neighbours', 0)
%!error id=ringprepare:invalidOption ringprepare ({rand(2, 5)}, 'Neighbours', 1.5)
%!error id=ringprepare:invalidOption ringprepare ({rand(2, 5)}, 'Neighbours', true)
%!error id=ringprepare:invalidOption ringprepare (ringprepare ({rand(2, 5)}), {rand(2, 5)}, 'Penalty', 0.1)
%!error id=ringprepare:tooFewPoints ringprepare ({rand(2, 5), rand(2, 2)})
%!error <moreShapes\{2\} must be a 2-by-n real> ringprepare (ringprepare ({rand(2, 5)}), {rand(2, 5), complex(rand(2, 5))})
%!error <all points of library\{2\} coincide> ringprepare ({rand(2, 5), ones(2, 4)})
%!error id=ringprepare:invalidContour ringprepare ({[0 1 NaN; 0 0 1]})
%!error id=ringprepare:preparedMismatch ringprepare (ringprepare ({rand(2, 5)}), ringprepare ({rand(2, 5)}, 'Mirror', true))
%!error id=ringprepare:preparedVersion ringprepare (ringprepare ({rand(2, 5)}), setfield (ringprepare ({rand(2, 5)}), 'version', 0))
%!error id=ringnearest:invalidShapes ringnearest ({rand(2, 5)}, struct ('format', 'other'), 1)
%!error id=ringmatchall:invalidShapes ringmatchall (struct ('format', 'ringprepared'))
