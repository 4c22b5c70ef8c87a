function digest = reference_prepared_checksum (L)
  % The checksum of a prepared library as ringprepare first defined it, in
  % .m code over typecast words (little-endian hosts): the reference that
  % ringchecksum, which preparedChecksum calls, is held to, so that the
  % libraries saved before still load. Exact for H of fewer than 2^20 rows.
  p = 65521;
  words = typecast (L.H(:), 'uint32');
  rows = max (1, 2 * size (L.H, 1));
  described = reshape (words, rows, []);
  columns = mod (sum (described, 1, 'double'), p);
  % Row sums stay below 2^53 for blocks of up to 2^20 columns.
  lines = zeros (rows, 1);
  block = 2 ^ 20;
  if (size (described, 2) <= block)
    lines = mod (sum (described, 2, 'double'), p);
  else
    for first = 1:block:size (described, 2)
      last = min (size (described, 2), first + block - 1);
      lines = mod (lines + sum (described(:, first:last), 2, 'double'), p);
    end
  end
  small = [L.version, reshape(L.counts, 1, []), L.descriptorSettings, L.librarySettings];
  other = double (typecast (small(:), 'uint32'));
  digest = [sum(columns), sum(mod (columns .* (1 + mod (0:numel (columns) - 1, p)), p)), ...
            sum(mod (lines .* (1:rows)', p)), sum(mod (mod (other, p) .* (1:numel (other))', p))];
end
