function rows = bad_call_table (module)
  % The rows of tests/bad_calls.tsv for module (ringalign, or pairwise for
  % absdiff and tentdiff) that Octave runs, as a struct array with the fields
  % line, expected, nargout, call and check.
  file = fullfile (fileparts (mfilename ('fullpath')), '..', 'bad_calls.tsv');
  lines = strsplit (fileread (file), "\n");
  rows = struct ('line', {}, 'expected', {}, 'nargout', {}, 'call', {}, 'check', {});
  for k = 1:numel (lines)
    if (isempty (lines{k}) || lines{k}(1) == '#')
      continue;
    end
    fields = strsplit (lines{k}, "\t");
    assert (numel (fields) == 6, 'bad_calls.tsv:%d: %d fields', k, numel (fields));
    if (strcmp (fields{1}, module) && ! strcmp (fields{4}, 'standalone'))
      rows(end + 1) = struct ('line', k, 'expected', fields{2}, ...
                              'nargout', str2double (fields{3}), 'call', fields{5}, ...
                              'check', fields{6});
    end
  end
  assert (! isempty (rows), 'no rows for %s', module);
end
