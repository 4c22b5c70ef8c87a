% ringmatchall: the same table, bit for bit, for every number of workers of
% the parallel package, and the progress lines.
1;

addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples'));

function shapes = library (count, points)
  % Contours of a few classes, turned, scaled, resampled, started anywhere,
  % every third one traversed the other way.
  k = 1:count;
  shapes = lopsided_outlines (points - mod (7 * k, 11), 2 + mod (k, 4));
end

% Under valgrind (tests/robustness/valgrind_octave.py) a smaller library and
% no workers: the workers are Octave processes of their own, which valgrind
% does not follow, so only the serial loop's module calls are checked there.
underValgrind = ! isempty (getenv ('RINGMATCH_UNDER_VALGRIND'));
count = 30;
if underValgrind
  count = 8;
end
shapes = library (count, 40);
% The library mixes point counts on purpose; its warning is not under test.
mixedCounts = warning ('off', 'ringmatchall:mixedPointCounts');
[T, info] = ringmatchall (shapes, 'Workers', 1);
assert (strcmp (info.engine, 'serial'));
if underValgrind
  disp ('test_ringmatchall: under valgrind, serial against parallel skipped');
elseif isempty (pkg ('list', 'parallel'))
  disp ('test_ringmatchall: parallel package not installed (Debian: octave-parallel); serial against parallel skipped');
else
  for workers = [2 3 4]
    [Tp, infop] = ringmatchall (shapes, 'Workers', workers);
    assert (strcmp (infop.engine, 'parcellfun') && infop.workers == workers);
    assert (isequal (Tp, T), '%d workers: the totals differ', workers);
    assert (isequaln (infop.start, info.start) && isequal (infop.reversed, info.reversed), ...
            '%d workers: the starts or directions differ', workers);
  end
  % The default: every core this process may use, whatever OMP_NUM_THREADS
  % says (nproc () follows it), at most one per row.
  threads = getenv ('OMP_NUM_THREADS');
  setenv ('OMP_NUM_THREADS', '1');
  [Td, infod] = ringmatchall (shapes(1:3));
  if isempty (threads)
    unsetenv ('OMP_NUM_THREADS');
  else
    setenv ('OMP_NUM_THREADS', threads);
  end
  assert (infod.workers == min (3, nproc ('current')) && isequal (Td, T(1:3, 1:3)));
  % And the affinity bounds it: a process allowed two cores runs two workers.
  if system ('taskset -c 0,1 true') == 0
    [status, out] = system (sprintf (['OMP_NUM_THREADS=1 taskset -c 0,1 %s --norc --no-history ' ...
                                      '--eval "addpath (''%s''); s = {[0 1 0; 0 0 1], [0 2 0; 0 0 1], ' ...
                                      '[0 1 1; 0 0 2]}; [~, i] = ringmatchall (s, ''Progress'', false); disp (i.workers)"'], ...
                                     fullfile (OCTAVE_HOME, 'bin', 'octave-cli'), ...
                                     fileparts (which ('ringmatchall'))));
    assert (status == 0 && strcmp (strtrim (out), '2'), 'two allowed cores: %s', out);
  end
  % Ctrl-C part way: the outputs stay unassigned and the job's files go. A
  % session of its own, with a temporary folder of its own, is interrupted
  % once its first progress line is out. Where the interrupt lands decides
  % whether it comes as an error or as an interrupt, which try does not
  % catch; the cleanup block runs for both. On a busy machine the parallel
  % package's wait now and then loses the signal, so one more follows when
  % the session still runs 3 s later (a third pending one would end Octave);
  % the run is long enough (300 shapes, several seconds on two workers) that
  % the second comes before it ends.
  work = tempname ();
  mkdir (fullfile (work, 'tmp'));
  script = fullfile (work, 'interrupted.m');
  fid = fopen (script, 'w');
  fprintf (fid, ['addpath (''%s''); pkg load parallel; t = 2 * pi * (0:79) / 80; ' ...
                 's = arrayfun (@(k) [cos(t); (1 + 0.01 * k) * sin(t)], 1:300, ' ...
                 '''UniformOutput'', false); T = ''unset''; ' ...
                 'unwind_protect, T = ringmatchall (s, ''Workers'', 2, ''Progress'', 0.05); ' ...
                 'unwind_protect_cleanup, printf (''T %%s\\n'', class (T)); end_unwind_protect'], ...
          fileparts (which ('ringmatchall')));
  fclose (fid);
  [status, out] = system (sprintf (['cd %s && (TMPDIR=%s %s --norc --no-history --eval ' ...
                                    '"run (''%s'')" > out 2>&1 & pid=$!; ' ...
                                    'for i in $(seq 600); do grep -q "pairs," out || ! kill -0 $pid && break; ' ...
                                    'sleep 0.1; done; kill -INT $pid; ' ...
                                    'for i in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; ' ...
                                    'kill -INT $pid 2>/dev/null; wait $pid); cat out'], ...
                                   work, fullfile (work, 'tmp'), ...
                                   fullfile (OCTAVE_HOME, 'bin', 'octave-cli'), script));
  left = dir (fullfile (work, 'tmp'));
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
  assert (! isempty (strfind (out, 'T char')), 'interrupted: %s', out);
  assert (numel (left) == 2, 'interrupted: %d files left', numel (left) - 2);
end

% Progress, every millisecond here so that any run shows it: the pairs done
% and an estimate of the time left, then the total.
printed = evalc ('ringmatchall (shapes, ''Workers'', 1, ''Progress'', 0.001);');
lines = strsplit (strtrim (printed), "\n");
assert (numel (lines) >= 2, 'no progress shown: %s', printed);
for k = 1:numel (lines) - 1
  assert (! isempty (regexp (lines{k}, sprintf (['^ringmatchall: \\d+ of %d pairs, \\d+:\\d\\d ' ...
          'elapsed, about \\d+:\\d\\d left \\(1 worker\\)$'], count ^ 2), 'once')), 'progress line: %s', lines{k});
end
assert (! isempty (regexp (lines{end}, sprintf ('^ringmatchall: %d pairs in \\d+:\\d\\d \\(1 worker\\)$', count ^ 2), ...
        'once')), 'last line: %s', lines{end});
warning (mixedCounts);
disp ('test_ringmatchall: all passed');
