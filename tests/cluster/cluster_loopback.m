% ringmatchall on an octave-pserver reached through localhost (started by
% cluster_loopback.sh): the same table as the serial loop, bit for bit; the
% server, which does not have the toolbox, gets it for the run and keeps
% nothing of it afterwards.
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

% The library tests' contours.
addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'octave'));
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
disp ('cluster_loopback: all passed');
