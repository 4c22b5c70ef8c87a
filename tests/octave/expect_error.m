function expect_error (identifier, fn, nout)
  % Calls fn with nout outputs and checks that it raises an error with this
  % identifier and a message that names the module.
  if nargin < 3
    nout = 1;
  end
  module = strtok (identifier, ':');
  outs = cell (1, nout);
  try
    if nout == 0
      fn ();
    else
      [outs{:}] = fn ();
    end
  catch err
    if ! strcmp (err.identifier, identifier)
      error ('expected error %s, got %s: %s', identifier, err.identifier, err.message);
    end
    if ! strncmp (err.message, [module ': '], numel (module) + 2)
      error ('message of %s does not name the module: %s', identifier, err.message);
    end
    % Octave adds the function name itself: it must not appear twice.
    if strncmp (err.message, [module ': ' module ': '], 2 * numel (module) + 4)
      error ('message of %s names the module twice: %s', identifier, err.message);
    end
    return;
  end
  error ('expected error %s, but the call succeeded', identifier);
end
