function [version, fields, graphFields] = preparedFormat()
% The format of a prepared library that this toolbox writes and reads: its
% version (raised whenever the fields, the descriptors or the matching of
% a library change meaning) and its fields, in order. A library prepared
% with 'Neighbours' also holds graphFields (its neighbour graph: the width
% asked for, idx and totals), between H and the checksum.
version = 1;
fields = {'format', 'version', 'options', 'descriptorSettings', 'librarySettings', ...
          'candidates', 'counts', 'H', 'checksum'};
graphFields = {'neighbours', 'neighbourIdx', 'neighbourTotals'};
end
