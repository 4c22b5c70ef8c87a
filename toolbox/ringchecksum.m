function digest = ringchecksum(varargin)
%RINGCHECKSUM  An exact integer checksum of the bits of two double arrays.
%   digest = RINGCHECKSUM(A, B)
%
%   Reads every double of A and B as its two 32-bit words (the low half of
%   its IEEE-754 bits first, on every machine: the words that
%   typecast(x, 'uint32') gives on a little-endian one), so that the bits
%   count, not the values: NaN payloads, -0 and subnormals included. With
%   p = 65521, W the (2*rows(A))-by-columns(A) matrix of A's words (one
%   column per column of A) and v the words of B(:) in order, digest is
%     digest(1)  sum over j of mod(c(j), p), c(j) the sum of column j of W;
%     digest(2)  sum over j of mod(mod(c(j), p) * (1 + mod(j - 1, p)), p);
%     digest(3)  sum over i of mod(mod(r(i), p) * i, p), r(i) the sum of
%                row i of W;
%     digest(4)  sum over k of mod(mod(v(k), p) * k, p).
%   Every sum is computed in whole numbers, exactly, and each figure is
%   below 2^53, so digest is the same on every platform and host. A changed
%   word changes digest(1) (unless by a multiple of p), a moved column
%   digest(2), two values exchanged within a column digest(3): it guards
%   against mistakes, not against arrays crafted to pass. RINGPREPARE
%   stores it for the descriptors of a prepared library (A) and its
%   version, point counts and settings (B), and every call with the library
%   checks it; reading A costs about what copying it once would
%   (docs/performance.md), and nothing is copied.
%
%   Inputs:
%     A   real, full double matrix (any size, empty included).
%     B   real, full double matrix, read in column order.
%
%   Output:
%     digest  1-by-4 double: four whole numbers.
%
%   Errors (identifier: raised when):
%     ringchecksum:notEnoughInputs  fewer than two inputs.
%     ringchecksum:tooManyInputs    more than two inputs.
%     ringchecksum:tooManyOutputs   more than one output.
%     ringchecksum:invalidInput     A or B is not a real, full, 2-D double
%                                   matrix.
%     ringchecksum:tooLarge         A or B has more than 2^31 - 1 rows or
%                                   columns.
%     ringchecksum:outOfMemory      the host cannot allocate the output.
%
%   Example:
%     H = magic(4);
%     d = ringchecksum(H, [1 2 3]);
%     isequal(d, ringchecksum(H(:, [2 1 3 4]), [1 2 3]))   % false: moved
%     isequal(d, ringchecksum(H, [1 2 3]))                 % true
%
%   See also RINGPREPARE, TYPECAST.

error('ringchecksum:notBuilt', ['ringchecksum: the MEX module is not built or not ' ...
      'on the path; run build_modules, or make build, and add its folder.']);
end

%!test
%! % The words as the definition reads them, from the bits: 1 is
%! % 0x3FF00000 00000000 (low word 0 first), -0 0x80000000 00000000, the
%! % least subnormal 0x00000000 00000001.
%! p = 65521;
%! hi = mod (hex2dec ('3FF00000'), p);
%! assert (ringchecksum (1, zeros (1, 0)), [hi, hi, mod(hi * 2, p), 0]);
%! assert (ringchecksum (zeros (1, 0), [-0, 1]), [0, 0, 0, mod(mod(2^31, p) * 2, p) + mod(hi * 4, p)]);
%! assert (ringchecksum (zeros (0, 3), 2^-1074), [0 0 0 1]);
%! assert (ringchecksum ([], []), [0 0 0 0]);

%!test
%! % A moved column, two values exchanged in a column, a changed NaN payload.
%! H = reshape (1:12, 3, 4) / 7;
%! d = ringchecksum (H, 5);
%! assert (! isequal (ringchecksum (H(:, [2 1 3 4]), 5), d));
%! assert (! isequal (ringchecksum (H([2 1 3], :), 5), d));
%! assert (! isequal (ringchecksum (H, 6), d));
%! other = typecast (bitor (typecast (NaN, 'uint64'), uint64 (1)), 'double');
%! assert (! isequal (ringchecksum ([H, NaN(3, 1)], 5), ringchecksum ([H, [NaN; other; NaN]], 5)));
