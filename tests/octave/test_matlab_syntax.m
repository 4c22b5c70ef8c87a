% The examples, the help files, the shape-level functions (with their
% private functions) and build_modules must also run in MATLAB:
% their code (outside comments, strings and the %! test blocks that only
% Octave reads) holds none of Octave's own syntax.
1;

function code = code_of (line)
  % The line without its comment and the contents of its strings. A quote
  % opens a string unless it follows a value (then it is a transpose).
  code = '';
  inString = false;
  for k = 1:numel (line)
    ch = line(k);
    if inString
      if ch == ''''
        inString = false;
        code(end + 1) = ch;
      end
      continue;
    end
    if ch == '%'
      break;
    end
    if ch == ''''
      previous = strtrim (code);
      if isempty (previous) || isempty (regexp (previous(end), '[\w\)\]\}''.]', 'once'))
        inString = true;
      end
    end
    code(end + 1) = ch;
  end
end

here = fileparts (mfilename ('fullpath'));
root = fullfile (here, '..', '..');
files = [glob(fullfile (root, 'examples', '*.m')); glob(fullfile (root, 'toolbox', '*.m'));
         glob(fullfile (root, 'toolbox', 'private', '*.m'))];
assert (numel (files) >= 5, 'files to check not found');
for name = {'contourhist', 'ringmatch', 'ringmatchall', 'private/alignDescriptors'}
  assert (any (strcmp (files, fullfile (root, 'toolbox', [name{1} '.m']))), '%s not checked', name{1});
end
octaveOnly = {'"', 'double-quoted string'; '#', '# comment'; '!', '! or !='; ...
              '\+\+|--|\+=|-=|\*=|/=', 'increment or compound assignment'; ...
              '\<(endfunction|endif|endfor|endwhile|endswitch|end_try_catch|unwind_protect)\>', ...
              'Octave block ending'; '\<(printf|puts|fputs|columns|rows)\s*\(', 'Octave-only function'};
for f = files'
  lines = strsplit (fileread (f{1}), "\n");
  for n = 1:numel (lines)
    if strncmp (strtrim (lines{n}), '%!', 2)
      continue;
    end
    code = code_of (lines{n});
    for k = 1:rows (octaveOnly)
      assert (isempty (regexp (code, octaveOnly{k, 1}, 'once')), '%s:%d: %s: %s', f{1}, n, ...
              octaveOnly{k, 2}, lines{n});
    end
  end
end
disp ('test_matlab_syntax: all passed');
