% The help files beside the modules: calls go to the .mex, `help` prints the
% .m text, which names every error identifier that the bad-call table
% expects, its example runs, and the built-in tests of each file pass. The
% same for the shape-level functions, whose help names every identifier
% their code raises.
1;

function check_help (name, syntax, ids)
  % help name has its syntax line, an example that runs and every one of
  % ids; the built-in tests of name pass.
  text = evalc (sprintf ('help %s', name));
  assert (! isempty (strfind (text, syntax)), 'help %s lacks its syntax line', name);
  assert (! isempty (strfind (text, 'Example:')), 'help %s lacks an example', name);
  for k = 1:numel (ids)
    assert (! isempty (strfind (text, ids{k})), 'help %s does not name %s', name, ids{k});
  end
  run_example (name, text);
  [passed, total] = test (name, 'quiet', stdout);
  assert (total > 0 && passed == total, 'test %s: %d of %d passed', name, passed, total);
end

function run_example (name, text)
  % The lines after "Example:", up to "See also", run as they stand.
  lines = strsplit (text, "\n");
  first = find (! cellfun ('isempty', regexp (lines, '^\s*Example:\s*$')), 1);
  last = find (! cellfun ('isempty', regexp (lines, '^\s*See also')), 1);
  assert (! isempty (first) && last > first, 'help %s: no example before See also', name);
  code = strjoin (lines(first + 1:last - 1), "\n");
  try
    evalc (code);
  catch err
    error ('help %s: its example fails: %s', name, err.message);
  end
end

here = fileparts (mfilename ('fullpath'));
table = strsplit (fileread (fullfile (here, '..', 'bad_calls.tsv')), "\n");
documented = {};
for line = table(! strncmp (table, '#', 1) & ! cellfun ('isempty', table))
  fields = strsplit (line{1}, "\t");
  if (strcmp (fields{2}, 'ok'))
    continue;
  end
  modules = fields(1);
  if (strcmp (fields{1}, 'pairwise'))  % the calls of absdiff and of tentdiff
    modules = {'absdiff', 'tentdiff'};
  end
  documented = [documented, strcat(modules, ':', fields{2})];
end
documented = unique (documented);
assert (numel (documented) > 10, 'no identifiers found in tests/bad_calls.tsv');

usage = struct ('ringalign', '[match, total] = RINGALIGN(cost, penalty, seedCount, searchSpan)', ...
                'absdiff', 'D = ABSDIFF(A, B)', 'tentdiff', 'D = TENTDIFF(A, B)', ...
                'innerdistance', '[D, hop] = INNERDISTANCE(P)', ...
                'ringdescribe', '[H, forward] = RINGDESCRIBE(points, counts, settings)', ...
                'ringlibrary', '[T, start, reversed, mirrored] = RINGLIBRARY(HQ, queryCounts, HL, libraryCounts, settings)', ...
                'ringrerank', 'R = RINGRERANK(T, ''Name'', value, ...)', ...
                'ringchecksum', 'digest = RINGCHECKSUM(A, B)');
for name = fieldnames (usage)'
  name = name{1};
  [~, ~, ext] = fileparts (which (name));
  assert (strcmp (ext, ['.' mexext()]), '%s resolves to %s, not the module', name, which (name));
  check_help (name, usage.(name), documented(strncmp (documented, [name ':'], numel (name) + 1)));
end

% The contour modules: their help names every identifier of their file.
usage = struct ('maskcontour', '[P, B] = MASKCONTOUR(BW, n)', ...
                'resamplecontour', 'Q = RESAMPLECONTOUR(P, n)');
for name = fieldnames (usage)'
  name = name{1};
  [~, ~, ext] = fileparts (which (name));
  assert (strcmp (ext, ['.' mexext()]), '%s resolves to %s, not the module', name, which (name));
  ids = unique (regexp (fileread (which ([name '.m'])), [name ':\w+'], 'match'));
  ids = ids(! strcmp (ids, [name ':notBuilt']));
  assert (numel (ids) >= 5, 'too few identifiers in %s.m', name);
  check_help (name, usage.(name), ids);
end

% The shape-level functions, plain .m files beside the modules: their help
% and their built-in tests.
moduleFolder = fileparts (which ('ringalign'));
usage = struct ('contourhist', 'H = CONTOURHIST(P, ''Name'', value, ...)', ...
                'ringmatch', '[match, total, info] = RINGMATCH(P, Q, ''Name'', value, ...)', ...
                'ringmatchall', '[T, info] = RINGMATCHALL(shapes, ''Name'', value, ...)', ...
                'ringnearest', '[idx, totals, info] = RINGNEAREST(queries, library, k, ''Name'', value, ...)', ...
                'ringprepare', 'L = RINGPREPARE(library, ''Name'', value, ...)', ...
                'ringworker', 'rows = RINGWORKER(call, queries)');
for name = fieldnames (usage)'
  name = name{1};
  assert (strcmp (which (name), fullfile (moduleFolder, [name '.m'])), '%s resolves to %s', ...
          name, which (name));
  check_help (name, usage.(name), unique (regexp (fileread (which (name)), [name ':\w+'], 'match')));
end
disp ('test_help: all passed');
