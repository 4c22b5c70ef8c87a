function [HL, counts, forward] = checkPrepared(caller, L, opts)
% The descriptors of the prepared library L (ringprepare) in the form that
% ringlibrary takes, once L is found sound: of this format's version, its
% arrays those its checksum was made of, and, where opts (a call's checked
% options: L's options are compared, the engine's ignored) are given, made
% with those options. forward holds each shape's
% descriptors as it runs alone (its first candidate), for use as queries.
[version, fields] = preparedFormat();
if ~isfield(L, 'version') || ~isequal(L.version, version)
  error([caller ':preparedVersion'], ['%s: this prepared library is of another version ' ...
        'of the format (this toolbox reads version %d): prepare it again with ringprepare.'], ...
        caller, version);
end
% The checksum reads real, full doubles only: each array is made sure of
% first.
plain = @(x) isa(x, 'double') && isreal(x) && ~issparse(x);
sound = isequal(fieldnames(L)', fields) && isstruct(L.options) && isscalar(L.options) ...
        && plain(L.version) && plain(L.H) && ismatrix(L.H) ...
        && plain(L.counts) && size(L.counts, 1) == 1 ...
        && all(L.counts == round(L.counts)) && all(L.counts >= 3) ...
        && plain(L.descriptorSettings) && plain(L.librarySettings) ...
        && isrow(L.descriptorSettings) && isrow(L.librarySettings) ...
        && isequal(L.checksum, preparedChecksum(L));
if sound
  try
    made = checkOptions(caller, L.options);
    sound = isequal(fieldnames(made), fieldnames(optionDefaults('match'))) ...
            && isequaln(made, L.options) ...
            && isequaln(descriptorSettings(made, true), L.descriptorSettings) ...
            && isequaln(librarySettings(made), L.librarySettings) ...
            && isequal(L.candidates, candidateCount(made)) ...
            && size(L.H, 2) == L.candidates * sum(L.counts) ...
            && size(L.H, 1) == made.RadialBins * made.AngleBins;
  catch
    sound = false;
  end
end
if ~sound
  error([caller ':preparedCorrupted'], ['%s: this prepared library was altered since ' ...
        'ringprepare made it (its fields or their checksum do not agree): prepare it again.'], ...
        caller);
end
if nargin > 2
  names = fieldnames(L.options);
  for k = 1:numel(names)
    if ~isequaln(opts.(names{k}), L.options.(names{k}))
      error([caller ':preparedMismatch'], ['%s: the library was prepared with other ' ...
            'options (%s differs): give its own options, or prepare it again with these.'], ...
            caller, names{k});
    end
  end
end
HL = L.H;
counts = L.counts;
if nargout > 2 && isempty(counts)
  forward = HL;
elseif nargout > 2
  spans = L.candidates * counts;
  within = (1:size(HL, 2)) - repelem(cumsum([0, spans(1:end - 1)]), spans);
  forward = HL(:, within <= repelem(counts, spans));
end
end

function c = candidateCount(opts)
% How many candidates each shape holds (candidateDescriptors).
c = 1 + opts.BothDirections + opts.Mirror + (opts.BothDirections && opts.Mirror);
end
