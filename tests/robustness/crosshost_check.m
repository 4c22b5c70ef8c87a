function crosshost_check (module, case_file)
  % Makes every call of a case file written by crosshost_cases_<module> in
  % Octave and compares the outputs (bit for bit), the printed text and the
  % raised identifier and message with what the standalone host gave.
  f = str2func (module);
  fid = fopen (case_file, 'r');
  if fid < 0
    error ('crosshost: cannot open %s', case_file);
  end
  cleanup = onCleanup (@() fclose (fid));
  cases = 0;
  differing = 0;
  raised = 0;
  line = fgetl (fid);
  while ischar (line)
    head = strsplit (line, ' ');
    index = str2double (head{2});
    nlhs = str2double (head{3});
    nrhs = str2double (head{4});
    args = cell (1, nrhs);
    for k = 1:nrhs
      args{k} = read_arg (fid);
    end
    result = strsplit (fgetl (fid), ' ');
    expected.raised = strcmp (result{2}, '1');
    expected.identifier = result{3};
    expected.message = from_hex (result{4});
    expected.printed = from_hex (result{5});
    expected.outs = {};
    line = fgetl (fid);
    while ! strcmp (line, 'end')
      o = strsplit (line, ' ');
      slot = str2double (o{2});
      expected.outs{slot} = {str2double(o{3}), str2double(o{4}), hex_words(o, 5, 16)};
      line = fgetl (fid);
    end

    problem = compare (f, nlhs, args, expected);
    cases += 1;
    raised += expected.raised;
    if ! isempty (problem)
      differing += 1;
      if differing <= 20
        printf ('case %d (%d outputs, %d inputs): %s\n', index, nlhs, nrhs, problem);
      end
    end
    line = fgetl (fid);
  end
  printf ('crosshost %s: %d cases (%d raise an error), %d differ between the hosts\n', ...
          module, cases, raised, differing);
  if differing > 0 || cases == 0
    exit (1);
  end
end

function problem = compare (f, nlhs, args, expected)
  problem = '';
  outs = cell (1, max (nlhs, 1));
  try
    if nlhs == 0
      % The module still fills slot 1, which Octave keeps as ans.
      printed = evalc ('f (args{:});');
      outs{1} = ans;
    else
      printed = evalc ('[outs{1:nlhs}] = f (args{:});');
    end
  catch err
    if ! expected.raised
      problem = sprintf ('Octave raised %s (%s), the standalone host returned', ...
                         err.identifier, err.message);
    elseif ! strcmp (err.identifier, expected.identifier)
      problem = sprintf ('identifier %s here, %s there', err.identifier, expected.identifier);
    elseif ! strcmp (err.message, expected.message)
      problem = sprintf ('message "%s" here, "%s" there', err.message, expected.message);
    end
    return;
  end
  if expected.raised
    problem = sprintf ('Octave returned, the standalone host raised %s', expected.identifier);
    return;
  end
  if ! strcmp (printed, expected.printed)
    problem = sprintf ('printed "%s" here, "%s" there', printed, expected.printed);
    return;
  end
  for slot = 1:numel (expected.outs)
    want = expected.outs{slot};
    if isempty (want)
      continue;
    end
    got = outs{slot};
    if ! (isa (got, 'double') && isreal (got) && ! issparse (got))
      problem = sprintf ('output %d is %s', slot, class (got));
      return;
    end
    if ! isequal (size (got), [want{1} want{2}])
      problem = sprintf ('output %d is %dx%d here, %dx%d there', slot, rows (got), ...
                         columns (got), want{1}, want{2});
      return;
    end
    if ! isequal (cellstr (num2hex (got(:))), cellstr (want{3}))
      problem = sprintf ('output %d differs in its bits', slot);
      return;
    end
  end
end

function value = read_arg (fid)
  fields = strsplit (fgetl (fid), ' ');
  cls = fields{2};
  is_complex = strcmp (fields{3}, '1');
  is_sparse = strcmp (fields{4}, '1');
  ndims = str2double (fields{5});
  dims = cellfun (@str2double, fields(6:5 + ndims));
  re = strsplit (fgetl (fid), ' ');
  if is_complex
    im = strsplit (fgetl (fid), ' ');
  end
  switch cls
    case 'cell'
      value = cell (dims);
      return;
    case 'struct'
      value = struct ('a', 1);
      return;
    case 'function_handle'
      value = @sin;
      return;
  end
  width = 16;
  if strcmp (cls, 'single')
    width = 8;
  end
  shape = [dims 1 1](1:max (2, ndims));
  v = reshape (values_of (re, width, cls), shape);
  if is_complex
    % complex () last: Octave narrows a complex array with no non-zero
    % imaginary part back to real in most other operations, reshape included.
    v = complex (v, reshape (values_of (im, width, cls), shape));
  end
  switch cls
    case {'double', 'single'}
      value = v;
    case 'logical'
      value = logical (v);
    case 'char'
      value = char (v);
    otherwise
      value = cast (v, cls);
  end
  if is_sparse
    value = sparse (value);
  end
end

function v = values_of (words, width, cls)
  hex = hex_words (words, 2, width);
  if isempty (hex)
    v = zeros (0, 1);
  elseif width == 8
    v = hex2num (hex, 'single');
  else
    v = hex2num (hex);
  end
end

function hex = hex_words (tokens, at, width)
  % The concatenated hexadecimal words of tokens{at}, one per row.
  if numel (tokens) < at || isempty (tokens{at})
    hex = char (zeros (0, width));
  else
    hex = reshape (tokens{at}, width, [])';
  end
end

function text = from_hex (hex)
  if strcmp (hex, '-')
    text = '';
  else
    text = char (hex2dec (reshape (hex, 2, [])')');
  end
end
