% The help files beside the modules: calls go to the .mex, `help` prints the
% .m text, which names every error identifier the README lists, and the
% built-in tests of each file pass. The same for the shape-level functions,
% whose every identifier the help and the README name.
1;

here = fileparts (mfilename ('fullpath'));
readme = fileread (fullfile (here, '..', '..', 'README.md'));
documented = unique (regexp (readme, 'absdiff:\w+|ringalign:\w+', 'match'));
assert (numel (documented) > 10, 'no identifiers found in README.md');
% tentdiff raises the errors of absdiff with its own prefix.
absdiffIds = documented(strncmp (documented, 'absdiff:', 8));
documented = [documented, strrep(absdiffIds, 'absdiff:', 'tentdiff:')];

usage = struct ('ringalign', '[match, total] = RINGALIGN(cost, penalty, seedCount, searchSpan)', ...
                'absdiff', 'D = ABSDIFF(A, B)', 'tentdiff', 'D = TENTDIFF(A, B)');
for name = {'ringalign', 'absdiff', 'tentdiff'}
  name = name{1};
  [~, ~, ext] = fileparts (which (name));
  assert (strcmp (ext, ['.' mexext()]), '%s resolves to %s, not the module', name, which (name));
  text = evalc (sprintf ('help %s', name));
  assert (! isempty (strfind (text, usage.(name))), 'help %s lacks its syntax line', name);
  assert (! isempty (strfind (text, 'Example:')), 'help %s lacks an example', name);
  ids = documented(strncmp (documented, [name ':'], numel (name) + 1));
  for k = 1:numel (ids)
    assert (! isempty (strfind (text, ids{k})), 'help %s does not name %s', name, ids{k});
  end
  [passed, total] = test (name, 'quiet', stdout);
  assert (total > 0 && passed == total, 'test %s: %d of %d passed', name, passed, total);
end

% The shape-level functions, plain .m files beside the modules: their help
% and their built-in tests.
moduleFolder = fileparts (which ('ringalign'));
usage = struct ('contourhist', 'H = CONTOURHIST(P, ''Name'', value, ...)', ...
                'ringmatch', '[match, total, info] = RINGMATCH(P, Q, ''Name'', value, ...)', ...
                'ringmatchall', '[T, info] = RINGMATCHALL(shapes, ''Name'', value, ...)');
for name = fieldnames (usage)'
  name = name{1};
  assert (strcmp (which (name), fullfile (moduleFolder, [name '.m'])), '%s resolves to %s', ...
          name, which (name));
  text = evalc (sprintf ('help %s', name));
  assert (! isempty (strfind (text, usage.(name))), 'help %s lacks its syntax line', name);
  assert (! isempty (strfind (text, 'Example:')), 'help %s lacks an example', name);
  ids = unique (regexp (fileread (which (name)), [name ':\w+'], 'match'));
  for k = 1:numel (ids)
    assert (! isempty (strfind (text, ids{k})), 'help %s does not name %s', name, ids{k});
    assert (! isempty (strfind (readme, ids{k})), 'README.md does not name %s', ids{k});
  end
  [passed, total] = test (name, 'quiet', stdout);
  assert (total > 0 && passed == total, 'test %s: %d of %d passed', name, passed, total);
end
disp ('test_help: all passed');
