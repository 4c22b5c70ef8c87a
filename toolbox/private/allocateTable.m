function table = allocateTable(caller, rowCount, columns, classes)
% A table of rowCount-by-columns matrices, one per field of classes (each
% field's class: 'double', 'logical', ...), filled with zeros. Raises
% caller:outOfMemory when it does not fit (checkTableSize) or when the
% allocation fails.
[~, shape, neededText] = checkTableSize(caller, rowCount, columns, classes);
names = fieldnames(classes)';
table = struct();
try
  for name = names
    if strcmp(classes.(name{1}), 'logical')
      table.(name{1}) = false(rowCount, columns);
    else
      table.(name{1}) = zeros(rowCount, columns, classes.(name{1}));
    end
  end
catch err
  error([caller ':outOfMemory'], ['%s: the %s table (%s) cannot be allocated (%s): compute ' ...
        'it in blocks of rows (docs/parallel.md).'], caller, shape, neededText, ...
        err.message);
end
end
