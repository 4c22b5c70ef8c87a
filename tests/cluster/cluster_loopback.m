% ringmatchall on an octave-pserver reached through localhost (started by
% cluster_loopback.sh): the same table as the serial loop, bit for bit; the
% server, which does not have the toolbox, gets it for the run and keeps
% nothing of it afterwards. Then a library cut between two servers
% ('SplitLibrary'): the k nearest merged from its parts are those of one
% call. Then servers lost during a call: an identified error, the same on
% the next call, no folder left, and the same table after a new pconnect.
1;

function shapes = library (count)
  % A few classes of contours of different point counts, turned, scaled,
  % started anywhere, every third traversed the other way.
  k = 1:count;
  shapes = lopsided_outlines (30 - mod (5 * k, 7), 2 + mod (k, 3));
end

function left = leftovers (connection)
  % What the server still holds of a run: folders of its temporary folder
  % and entries of its path.
  found = rfeval (@() {dir(fullfile (tempdir, 'ringmatch-*')), path()}, 1, [], connection);
  folders = found{1}{1};
  left = numel (folders) + numel (strfind (found{1}{2}, 'ringmatch-'));
end

function pid = server_process (connections, s)
  % The process id of server s's process for these connections.
  pid = rfeval (@getpid, 1, [], connections(s + 1));
  pid = pid{1};
end

function kill_when_working (parent, what)
  % Kills (SIGKILL) server process parent ('server') or a worker of it
  % ('worker') while a worker of it computes rows: running, and started at
  % least 1 s before (so past its start). The server's workers stay for the
  % whole call; one that dies while it waits or starts is replaced by the
  % parallel package, and the call goes on. In the background, given up
  % after 30 s.
  target = '$w';
  if strcmp (what, 'server')
    target = sprintf ('%d', parent);
  end
  system (sprintf (['(for i in $(seq 1500); do for w in $(pgrep -P %d); do ' ...
                    'set -- $(ps -o stat=,etimes= -p "$w"); ' ...
                    'case "$1" in R*) [ "${2:-0}" -ge 1 ] && { kill -9 %s; exit; };; esac; ' ...
                    'done; sleep 0.02; done) >/dev/null 2>&1 &'], parent, target));
end

function gone = folders_gone ()
  % The servers' run folders (their temporary folder is this /tmp too) are
  % gone, waiting up to 10 s for the shells that remove them.
  for i = 1:100
    gone = isempty (dir (fullfile (tempdir, 'ringmatch-*')));
    if gone
      return;
    end
    pause (0.1);
  end
end

% The library tests' contours (examples/lopsided_outlines.m).
addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples'));
pkg load parallel
warning ('off', 'ringmatchall:mixedPointCounts');
warning ('off', 'ringnearest:mixedPointCounts');
shapes = library (7);
[T, info] = ringmatchall (shapes, 'Workers', 1);
[Tm, infom] = ringmatchall (shapes, 'Workers', 1, 'Mirror', true, 'Cost', 'tentdiff');

connections = pconnect ({'localhost'}, struct ('use_tls', false));
unwind_protect
  network_set (connections, 'nlocaljobs', 2);
  % The server, started in a folder of its own, does not see the client's
  % path: told that it has the toolbox, the run is refused before any row.
  here = rfeval (@() {pwd(), exist('ringmatchall'), exist('ringalign')}, 1, [], connections(2));
  assert (isequal ([here{1}{2:3}], [0 0]), 'the server already sees the toolbox');
  try
    ringmatchall (shapes, 'Cluster', connections, 'ClusterFiles', 'server');
    error ('the server''s own files were taken');
  catch err
    assert (strcmp (err.identifier, 'ringmatchall:clusterSetup'), err.message);
  end
  assert (leftovers (connections(2)) == 0);

  % What a run stopped by Ctrl-C leaves (its connection closed, its server
  % process gone) goes with the next run; a live process's folder stays.
  [~] = rfeval (@() [mkdir(fullfile (tempdir, 'ringmatch-999999999-gone')), ...
                     mkdir(fullfile (tempdir, 'ringmatch-1-live'))], 1, [], connections(2));
  % Sent the toolbox and the modules, it gives the serial table.
  printed = evalc (['[Tc, infoc] = ringmatchall (shapes, ''Cluster'', connections, ' ...
                    '''Progress'', 0.001);']);
  assert (strcmp (infoc.engine, 'netcellfun') && infoc.workers == 2);
  assert (isequal (Tc, T) && isequaln (infoc.start, info.start) ...
          && isequal (infoc.reversed, info.reversed) && isequal (infoc.mirrored, info.mirrored), ...
          'the cluster''s table differs from the serial one');
  assert (! isempty (regexp (printed, '\(2 workers on 1 server\)\n$', 'once')), ...
          'progress: %s', printed);
  kept = rfeval (@() {dir(fullfile (tempdir, 'ringmatch-*')).name}, 1, [], connections(2));
  assert (isequal (kept{1}, {'ringmatch-1-live'}), 'left: %s', strjoin (kept{1}, ', '));
  [~] = rfeval (@() rmdir (fullfile (tempdir, 'ringmatch-1-live')), 1, [], connections(2));
  [Tc, infoc] = ringmatchall (shapes, 'Cluster', connections, 'Mirror', true, ...
                              'Cost', 'tentdiff');
  assert (isequal (Tc, Tm) && isequaln (infoc.start, infom.start) ...
          && isequal (infoc.reversed, infom.reversed) && isequal (infoc.mirrored, infom.mirrored), ...
          'with Mirror and tentdiff, the cluster''s table differs from the serial one');
  % No row: nothing is sent.
  [Te, infoe] = ringmatchall ({}, 'Cluster', connections);
  assert (isequal (size (Te), [0 0]) && strcmp (infoe.engine, 'serial'));
  % Queries against a library: the queries-by-library table.
  Tq = ringmatchall (shapes(5:7), shapes(1:6), 'Cluster', connections);
  assert (isequal (Tq, T(5:7, 1:6)), 'queries against a library: the tables differ');
  % ringnearest's queries run on the same runner.
  if exist ('ringnearest', 'file')
    [idx, totals, infon] = ringnearest (shapes, shapes, 3, 'Workers', 1);
    [idxc, totalsc, infonc] = ringnearest (shapes, shapes, 3, 'Cluster', connections);
    assert (isequal (idxc, idx) && isequal (totalsc, totals) ...
            && isequaln (infonc.start, infon.start) && strcmp (infonc.engine, 'netcellfun'), ...
            'ringnearest on the server differs');
  end
  assert (leftovers (connections(2)) == 0, 'the run left files or path entries on the server');
  % A row's own error on a server comes back as the row raised it, and the
  % connection stays open: with 'ClusterFiles', 'server', the server's path
  % has this build's modules behind a stand-in ringlibrary that fails.
  modules = fileparts (which ('ringalign'));
  readable = rfeval (@(m) exist (fullfile (m, 'ringmatchall.m'), 'file'), modules, 1, [], ...
                     connections(2));
  if readable{1}
    standin = rfeval (@() tempname (), 1, [], connections(2));
    standin = standin{1};
    text = sprintf (['function varargout = ringlibrary (varargin)\n' ...
                     '  error (''ringlibrary:outOfMemory'', ''ringlibrary: out of memory ' ...
                     '(stand-in).'');\nend\n']);
    [~] = rfeval (@(value) assignin ('base', 'standinText', value), text, 0, [], connections(2));
    code = sprintf (['mkdir (''%s''); f = fopen (''%s/ringlibrary.m'', ''w''); ' ...
                     'fputs (f, standinText); fclose (f); clear standinText f; ' ...
                     'addpath (''%s''); addpath (''%s'');'], standin, standin, modules, standin);
    [~] = rfeval (@(text) evalin ('base', text), code, 0, [], connections(2));
    try
      ringmatchall (shapes, 'Cluster', connections, 'ClusterFiles', 'server');
      error ('the row''s error on the server was not raised');
    catch err
      assert (strcmp (err.identifier, 'ringlibrary:outOfMemory'), '[%s] %s', err.identifier, ...
              err.message);
    end
    info = network_get_info (connections);
    assert (all ([info(! [info.local_machine]).open]), 'a row''s error closed the connection');
    code = sprintf (['rmpath (''%s''); rmpath (''%s''); delete (''%s/ringlibrary.m''); ' ...
                     'rmdir (''%s'');'], standin, modules, standin, standin);
    [~] = rfeval (@(text) evalin ('base', text), code, 0, [], connections(2));
    assert (isequal (ringmatchall (shapes, 'Cluster', connections), T));
  else
    disp ('cluster_loopback: the server cannot read the build; a row''s error on it is not tried');
  end
  % Workers and Cluster exclude each other.
  try
    ringmatchall (shapes, 'Cluster', connections, 'Workers', 2);
    error ('Workers taken with Cluster');
  catch err
    assert (strcmp (err.identifier, 'ringmatchall:invalidOption'), err.message);
  end
unwind_protect_cleanup
  sclose (connections);
end_unwind_protect

% The one server, reached as localhost and as 127.0.0.2, is two servers to
% the client, each a process of its own with 2 workers.
k = 1:200;
big = lopsided_outlines (repmat (60, 1, 200), 2 + mod (k, 3));

% A library cut between the two servers ('SplitLibrary'): each holds a
% part, every query runs on both, and the parts' nearest are merged into
% those of the whole library, bit for bit. The library's second part
% repeats shapes of the first (ties across the parts, to come in library
% order), k runs past a part's size, and a library of one shape leaves the
% second server without a part.
split = [big(1:6), big(7:9), big(1:3)];
queries = big(20:26);
connections = pconnect ({'localhost', '127.0.0.2'}, struct ('use_tls', false));
unwind_protect
  network_set (connections, 'nlocaljobs', 2);
  L = ringprepare (split);
  for k = [1 3 5 8 Inf]
    [idx, totals, info] = ringnearest (queries, split, k, 'Workers', 1);
    [idxc, totalsc, infoc] = ringnearest (queries, L, k, 'Cluster', connections, ...
                                          'SplitLibrary', true);
    assert (isequal (idxc, idx) && isequal (totalsc, totals) && isequaln (infoc.start, info.start) ...
            && isequal (infoc.reversed, info.reversed) && isequal (infoc.mirrored, info.mirrored) ...
            && strcmp (infoc.engine, 'netcellfun') && infoc.workers == 4, ...
            'k = %g: the merged parts differ from the whole library', k);
  end
  assert (any (idx(:, 1:3)(:) > 9), 'no tie across the parts was tried');
  [Ts, infos] = ringmatchall (queries, split, 'Workers', 1, 'Mirror', true);
  printed = evalc (['[Tc, infoc] = ringmatchall (queries, split, ''Cluster'', connections, ' ...
                    '''SplitLibrary'', true, ''Mirror'', true, ''Progress'', 0.001);']);
  assert (! isempty (regexp (printed, '\(4 workers on 2 servers\)\n$', 'once')), ...
          'progress: %s', printed);
  assert (isequal (Tc, Ts) && isequaln (infoc.start, infos.start) ...
          && isequal (infoc.mirrored, infos.mirrored), 'the parts'' table differs');
  [idx, totals] = ringnearest (queries, split(1), 2, 'Workers', 1);
  [idxc, totalsc] = ringnearest (queries, split(1), 2, 'Cluster', connections, 'SplitLibrary', true);
  assert (isequal (idxc, idx) && isequal (totalsc, totals), 'a library of one shape differs');
  assert (leftovers (connections(2)) == 0 && leftovers (connections(3)) == 0, ...
          'the parts left files or path entries on a server');
unwind_protect_cleanup
  sclose (connections);
end_unwind_protect

% Servers lost during a call of about 5 s (200 shapes of 60 points, on 4
% workers): the second server's process, then a worker of the first, then
% the second server's process while each server holds a part of the
% library.
sub = 1:12;
[Tsub, infosub] = ringmatchall (big(sub), big, 'Workers', 1);
for victim = {'server', 'worker', 'part'}
  connections = pconnect ({'localhost', '127.0.0.2'}, struct ('use_tls', false));
  network_set (connections, 'nlocaljobs', 2);
  pids = [server_process(connections, 1), server_process(connections, 2)];
  if strcmp (victim{1}, 'worker')
    kill_when_working (pids(1), 'worker');
  else
    kill_when_working (pids(2), 'server');
  end
  T = 'kept';
  try
    % Not in evalc, which would take the package's lines off stderr too.
    T = ringmatchall (big, 'Cluster', connections, 'SplitLibrary', strcmp (victim{1}, 'part'));
    error ('a call that lost a %s returned', victim{1});
  catch err
    assert (strcmp (err.identifier, 'ringmatchall:lostServer') ...
            && ! isempty (strfind (err.message, 'pconnect')), ...
            'a lost %s: [%s] %s', victim{1}, err.identifier, err.message);
  end
  assert (strcmp (T, 'kept'), 'the call that lost a %s wrote its output', victim{1});
  % The connections are closed: the next call says so, with the same
  % identifier.
  try
    ringmatchall (big(1:3), 'Cluster', connections);
    error ('a closed connection was taken');
  catch err
    assert (strcmp (err.identifier, 'ringmatchall:lostServer'), err.message);
  end
  try
    ringnearest (big(1:3), big(1:3), 1, 'Cluster', connections);
    error ('a closed connection was taken');
  catch err
    assert (strcmp (err.identifier, 'ringnearest:lostServer'), err.message);
  end
  assert (folders_gone (), 'a lost %s left: %s', victim{1}, ...
          strjoin ({dir(fullfile (tempdir, 'ringmatch-*')).name}, ', '));
  % Connected again, the servers give the serial table.
  connections = pconnect ({'localhost', '127.0.0.2'}, struct ('use_tls', false));
  unwind_protect
    network_set (connections, 'nlocaljobs', 2);
    [Tc, infoc] = ringmatchall (big(sub), big, 'Cluster', connections);
    assert (isequal (Tc, Tsub) && isequaln (infoc.start, infosub.start) ...
            && isequal (infoc.reversed, infosub.reversed), ...
            'after a lost %s and a new pconnect, the table differs', victim{1});
    assert (leftovers (connections(2)) == 0 && leftovers (connections(3)) == 0);
  unwind_protect_cleanup
    sclose (connections);
  end_unwind_protect
end
disp ('cluster_loopback: all passed');
