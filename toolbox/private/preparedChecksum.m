function digest = preparedChecksum(L)
% The checksum of a prepared library's arrays (RINGCHECKSUM, compiled: H is
% read in place, not copied): the bits of its descriptors H, and of its
% version, point counts and settings, and of its neighbour graph where it
% has one (width, idx, totals), each a double (checkPrepared makes sure of
% that before it asks), in this order. docs/design/prepared_library.md
% says what it detects and why it is exact.
other = [L.version, reshape(L.counts, 1, []), L.descriptorSettings, L.librarySettings];
if isfield(L, 'neighbours')
  other = [other, L.neighbours, reshape(L.neighbourIdx, 1, []), reshape(L.neighbourTotals, 1, [])];
end
digest = ringchecksum(L.H, other);
end
