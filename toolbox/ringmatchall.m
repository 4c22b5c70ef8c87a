function [T, info] = ringmatchall(shapes, varargin)
%RINGMATCHALL  Match every pair of a library of closed contours.
%   [T, info] = RINGMATCHALL(shapes)
%   [T, info] = RINGMATCHALL(queries, library)
%   [T, info] = RINGMATCHALL(shapes, 'Name', value, ...)
%   [T, info] = RINGMATCHALL(queries, library, 'Name', value, ...)
%
%   Matches every contour of shapes with every other, as RINGMATCH does,
%   and returns the K-by-K matrix of totals; with two cell arrays, every
%   query with every library shape (the queries-by-library table). The
%   descriptors of each contour (both directions, and its mirror image's)
%   are computed once, and the rows of T by compiled calls (RINGLIBRARY),
%   each of a block of consecutive rows (about a second and a half of
%   work) against the whole library, through the workers' entry
%   RINGWORKER; the descriptors go to each worker or server once. The
%   rows of the table run in parallel where an engine is there: in
%   MATLAB, parfor on the open pool (Parallel Computing Toolbox; a pool of
%   any cluster profile, MATLAB Parallel Server or a scheduler's, carries
%   the same code to a cluster); in GNU Octave, parcellfun of the parallel
%   package when it is installed (Debian: octave-parallel; it is loaded if
%   it is not), or the servers of its cluster ('Cluster'); a plain loop
%   otherwise. Every pair is computed on its own, by the same code
%   whichever worker runs it, so T and info are the same, bit for bit, for
%   every engine and number of workers. docs/parallel.md tells how to run a
%   library on many cores and many machines.
%
%   Inputs:
%     shapes   cell array of K closed contours, each a 2-by-n real matrix
%              of n >= 3 points, as RINGMATCH takes them; n may differ.
%     queries, library
%              cell arrays of Q and K contours: T(i, j) matches
%              queries{i} with library{j}.
%     Each of shapes, queries and library may be a library prepared by
%     RINGPREPARE in place of its contours: it is not described again,
%     its own options are the defaults, and any of RINGMATCH's options
%     given must have the values it was prepared with. T and info are bit
%     for bit those with the contours.
%
%   Options (names in any case): RINGMATCH's options ('Penalty',
%   'SeedCount', 'SearchSpan', 'Cost', 'BothDirections', 'Mirror',
%   'RadialBins', 'AngleBins', 'RadialRange', 'Distance', 'SoftBins'), and
%     'Workers'    number of parallel workers; 1 runs the plain loop. The
%                  default is, in Octave, the number of cores this process
%                  may run on when the parallel package is installed (its
%                  affinity and its control group's CPU limit; unlike
%                  nproc(), not OMP_NUM_THREADS), and 1 otherwise; in
%                  MATLAB, the size of the open pool, or 1 when none is
%                  open (a pool is not opened for you: run parpool first).
%                  More workers than an engine can provide run serially,
%                  with a warning. Octave's workers are new sessions, which
%                  take a fraction of a second to start and to read the
%                  descriptors: a small library is quicker with 1.
%     'Progress'   default true: a run that takes more than 5 seconds
%                  prints, about every 5 seconds, how many pairs are done,
%                  an estimate of the time left and how many workers run;
%                  a number of seconds in place of 5 (say 60 for a
%                  cluster's log); false or 0 prints nothing. The first
%                  line comes once the run has taken 2/5 of that time.
%     'Cluster'    GNU Octave: the connections that pconnect returns; the
%                  rows then run on those servers (octave-pserver) through
%                  netcellfun, each server with as many workers as its
%                  nlocaljobs (network_set) or else its cores. Excludes
%                  'Workers'. Read docs/parallel.md first: Debian's servers
%                  run, without authentication, whatever a client sends.
%     'ClusterFiles'  where the servers find this toolbox and its modules:
%                  'send' (default) sends this toolbox's .m files and the
%                  modules of ringalign's folder to each server for the
%                  run, into a folder of its temporary folder that is put
%                  on its path and removed at the end (the servers must
%                  then be of this machine's platform and Octave version);
%                  'server': each server has them on its path already (its
%                  own build, or a shared folder added there).
%     'SplitLibrary'  default false: with 'Cluster', true cuts the library
%                  into one part per server (consecutive shapes, about the
%                  same memory each), so that each server and its workers
%                  hold only their part: every row runs on every server
%                  against its part, and the parts' columns make the table.
%                  For a library larger than a worker's memory
%                  (docs/parallel.md).
%
%   Outputs:
%     T      K-by-K double: T(i, j) is the total of
%            RINGMATCH(shapes{i}, shapes{j}, ...); the diagonal holds each
%            contour matched with itself (0). T is not symmetric: the rows
%            of the alignment are the points of shapes{i}. Totals grow with
%            the point counts (see RINGMATCH), so the totals of a library
%            rank its shapes fairly only when every contour has the same
%            number of points: resample them to one count first
%            (RESAMPLECONTOUR). A library of mixed counts gives the
%            warning ringmatchall:mixedPointCounts. Q-by-K with queries
%            and library.
%     info   struct with the fields (each like T)
%              start     K-by-K: the point of shapes{j} matched with the
%                        first point of shapes{i} (NaN when unmatched);
%              reversed  K-by-K logical: shapes{j} (or its mirror image)
%                        won traversed the other way;
%              mirrored  K-by-K logical: the mirror image of shapes{j} won
%                        (only with Mirror);
%              workers   the number of workers used;
%              engine    'parfor', 'parcellfun', 'netcellfun' or 'serial'.
%
%   A run aligns Q*K pairs (K^2 for one library), shared among the workers
%   by rows (times per pair: docs/performance.md). A pair's later candidates
%   (the other direction, the mirror image) stop as soon as they cannot
%   beat the best so far, so T holds only the winning totals, and such a
%   candidate prints none of RINGALIGN's messages; RINGMATCH's info.totals
%   gives every candidate's total of a pair.
%   Memory: T and info take 18 bytes per pair (Q*K doubles for T and
%   start, Q*K logicals for reversed and mirrored): 1.8 GB for 10,000
%   shapes; RINGNEAREST keeps only the k nearest of each query (Q*k). A
%   table that does not fit in the free memory is refused before anything
%   runs (ringmatchall:outOfMemory): compute it in blocks of rows then, a
%   job each computing ringmatchall(shapes(rows), shapes) (docs/parallel.md,
%   examples/blocks_of_rows.m). Nothing is returned before the last row is
%   done: an error or Ctrl-C part way leaves the outputs unassigned. The
%   parfor path is written to MATLAB's documented form but has not been
%   tested (the tests run in Octave).
%
%   Errors (identifier: raised when):
%     ringmatchall:invalidShapes   shapes is not a cell array or a
%                                  prepared library.
%     ringmatchall:invalidContour  an element of shapes is not a 2-by-n
%                                  real matrix, holds NaN or Inf, or all
%                                  its points coincide.
%     ringmatchall:tooFewPoints    an element of shapes has fewer than 3
%                                  points.
%     ringmatchall:invalidOption   an unknown option name, a name without a
%                                  value, or a value out of its range.
%     ringmatchall:outOfMemory     the table does not fit in the memory.
%     ringmatchall:preparedMismatch   an option given differs from the
%                                  one a prepared library was made with.
%     ringmatchall:preparedVersion    a prepared library is of another
%                                  version of its format.
%     ringmatchall:preparedCorrupted  a prepared library was altered since
%                                  it was made (its checksum or fields).
%     ringmatchall:clusterSetup    a server of 'Cluster' cannot run the rows
%                                  (the files could not be written there, or
%                                  the modules do not run there).
%     ringmatchall:lostServer      a server of 'Cluster' was lost during the
%                                  call (its process or a worker of it
%                                  ended, its machine or network went), or
%                                  the connections are closed since (a lost
%                                  server closes them all). Run pconnect
%                                  again and repeat the call: nothing was
%                                  returned or left half-written (the
%                                  outputs keep what they held), and the
%                                  repeated call gives the same table.
%   Warnings (identifier: given when):
%     ringmatchall:noParallelEngine  more than one worker asked for where
%                                    no engine is installed; the rows
%                                    then run serially.
%     ringmatchall:mixedPointCounts  the contours do not all have the same
%                                    number of points.
%
%   Example:
%     t = 2*pi*(0:49)/50;
%     circle = [cos(t); sin(t)];
%     star = (1 + 0.4*[cos(5*t); cos(5*t)]) .* circle;
%     shapes = {circle, star, 2*star(:, [11:50 1:10]), circle(:, end:-1:1)};
%     [T, info] = ringmatchall(shapes, 'Workers', 1);
%     [~, nearest] = min(T + diag(Inf(1, 4)), [], 2);
%     nearest'
%     % [4 3 2 1]: each star finds the other star, each circle the other one
%
%   See also RINGMATCH, RINGNEAREST, RINGPREPARE, RINGRERANK, RINGLIBRARY,
%   CONTOURHIST, RESAMPLECONTOUR, RINGALIGN.

twoSided = ~isempty(varargin) && (iscell(varargin{1}) || isPrepared(varargin{1}));
if twoSided
  [table, engine] = libraryTable('ringmatchall', {'queries', 'library'}, {shapes, varargin{1}}, ...
                                 [], varargin(2:end));
else
  [table, engine] = libraryTable('ringmatchall', {'shapes'}, {shapes}, [], varargin);
end
T = table.total;
info = struct('start', table.start, 'reversed', table.reversed, 'mirrored', table.mirrored, ...
              'workers', engine.workers, 'engine', engine.name);
end

%!shared shapes
%! % Three classes (a lopsided outline, a star, an ellipse), each twice:
%! % the second copy turned, scaled, resampled, started elsewhere, and the
%! % star's copy traversed the other way.
%! at = @(n, s) 2 * pi * mod ((0:n - 1) / n + s, 1);
%! blob = @(t) (1 + 0.25 * cos (3 * t) + 0.15 * sin (2 * t + 0.4)) .* [cos(t); sin(t)];
%! star = @(t) (1 + 0.3 * cos (5 * t)) .* [cos(t); sin(t)];
%! ellipse = @(t) [2 * cos(t); sin(t)];
%! turn = [cos(2), -sin(2); sin(2), cos(2)];
%! shapes = {blob(at (60, 0)), 3 * turn * blob(at (50, 0.3)), star(at (60, 0)), ...
%!           fliplr(0.5 * turn * star(at (55, 0.6))), ellipse(at (60, 0)), turn * ellipse(at (45, 0.2))};

%!test
%! % Each contour's nearest other is its copy; the table is ringmatch's, and
%! % the reversed star is found as such.
%! warning ('off', 'ringmatchall:mixedPointCounts', 'local');
%! [T, info] = ringmatchall (shapes, 'Workers', 1);
%! assert (isequal (size (T), [6 6]) && strcmp (info.engine, 'serial') && info.workers == 1);
%! assert (all (diag (T) == 0) && all (diag (info.start) == 1));
%! [~, nearest] = min (T + diag (Inf (1, 6)), [], 2);
%! assert (nearest', [2 1 4 3 6 5]);
%! [~, total, pair] = ringmatch (shapes{3}, shapes{4});
%! assert (T(3, 4) == total && info.start(3, 4) == pair.start && info.reversed(3, 4));
%! [T1, info1] = ringmatchall (shapes, 'Workers', 1, 'BothDirections', false, 'Progress', false);
%! assert (T1(3, 4) > 2 * T(3, 4) && ! any (info1.reversed(:)));

%!test
%! % With Mirror every pair is ringmatch's with Mirror, and a mirrored copy
%! % is found as such.
%! warning ('off', 'ringmatchall:mixedPointCounts', 'local');
%! library = [shapes(1:2), {[-shapes{2}(1, :); shapes{2}(2, :)]}];
%! [T, info] = ringmatchall (library, 'Workers', 1, 'Mirror', true);
%! for i = 1:3
%!   for j = 1:3
%!     [~, total, pair] = ringmatch (library{i}, library{j}, 'Mirror', true);
%!     assert (T(i, j) == total && info.start(i, j) == pair.start);
%!     assert (info.reversed(i, j) == pair.reversed && info.mirrored(i, j) == pair.mirrored);
%!   end
%! end
%! assert (info.mirrored, logical ([0 0 1; 0 0 1; 1 1 0]));

%!test
%! % Inner distances reach every contour's descriptors.
%! warning ('off', 'ringmatchall:mixedPointCounts', 'local');
%! [T, info] = ringmatchall (shapes(3:4), 'Workers', 1, 'Distance', 'inner');
%! [~, total, pair] = ringmatch (shapes{3}, shapes{4}, 'Distance', 'inner');
%! assert (T(1, 2) == total && info.reversed(1, 2) == pair.reversed);

%!test
%! % An empty library, and a library of one.
%! assert (size (ringmatchall ({}, 'Workers', 1)), [0 0]);
%! assert (ringmatchall ({[0 1 0; 0 0 1]}, 'Workers', 1), 0);

%!test
%! % Mixed point counts warn once the contours are checked; one count does
%! % not.
%! lastwarn ('');
%! ringmatchall ({[0 1 0; 0 0 1], 2 * [0 1 0; 0 0 1]}, 'Workers', 1);
%! assert (isempty (lastwarn ()));
%!warning <from 3 to 4 points> ringmatchall ({[0 1 0; 0 0 1], [0 1 1 0; 0 0 1 1]}, 'Workers', 1);
%!warning id=ringmatchall:mixedPointCounts ringmatchall ({rand(2, 4), rand(2, 3), rand(2, 4)}, 'Workers', 1);

%!error id=ringmatchall:invalidShapes ringmatchall (rand (2, 5))
%!error <shapes\{2\}> ringmatchall ({rand(2, 5), rand(3, 5)})
%!error id=ringmatchall:invalidContour ringmatchall ({rand(2, 5), [rand(2, 4), [1; NaN]]})
%!error id=ringmatchall:tooFewPoints ringmatchall ({rand(2, 5), rand(2, 2)})
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Workers', 0)
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Progress', 'yes')
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Progress', -1)
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Penalty', NaN)
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'Cluster', 1)
%!error id=ringmatchall:invalidOption ringmatchall ({rand(2, 5)}, 'ClusterFiles', 'copy')
%!error <give Cluster too> ringmatchall ({rand(2, 5)}, 'SplitLibrary', true)
%!error <the 1000000-by-1000000 table needs 18 TB> ringmatchall (repmat ({[0 1 0; 0 0 1]}, 1, 1e6))
