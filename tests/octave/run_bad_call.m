function run_bad_call (name, row)
  % One row of the bad-call table (bad_call_table) as a call of the module
  % name in this session: an error row must raise name:<mnemonic> with a
  % message that names the module (expect_error); an ok row must return and
  % pass its check.
  c = rand (3, 4); A = rand (3, 2); s = struct ('a', 1); h = @sin;  % as the table says
  call = strrep (row.call, 'F (', [name ' (']);
  where = sprintf ('bad_calls.tsv:%d: %s', row.line, call);
  if (! strcmp (row.expected, 'ok'))
    fn = eval (['@() ' call]);
    try
      expect_error ([name ':' row.expected], fn, row.nargout);
    catch err
      error ('%s: %s', where, err.message);
    end
    return;
  end
  out = cell (1, row.nargout);
  if (row.nargout == 0)
    eval ([call ';']);
  else
    eval (['[out{:}] = ' call ';']);
  end
  if (! strcmp (row.check, '-'))
    assert (eval (row.check), '%s: %s is false', where, row.check);
  end
end
