function varargout = build_modules(outputFolder, sourceRoot)
%BUILD_MODULES  Compile ringalign, absdiff and tentdiff with this host's mex.
%   BUILD_MODULES compiles the three MEX modules into the folder of this
%   file, beside their help files, with the mex command of the running
%   MATLAB or Octave; no CMake is needed. Then add that folder to the path.
%   BUILD_MODULES(outputFolder) writes the modules into outputFolder
%   (created if needed) and copies the help files beside them, with the
%   shape-level functions CONTOURHIST, RINGMATCH and RINGMATCHALL and their
%   private folder.
%   BUILD_MODULES(outputFolder, sourceRoot) reads the sources from
%   sourceRoot instead of the folder above this file.
%   built = BUILD_MODULES(...) returns the paths of the three modules.
%
%   What each module is made of is read from modules.manifest in
%   sourceRoot, the build description that CMake and the Octave package
%   read too: its gateway, the parts of the logic it calls and the parts
%   those use. Every file is compiled on its own (mex -c) with -std=c++17
%   -O2 -ffp-contract=off, since results are compared bit for bit, and the
%   module is then linked.
%
%   The manifest also says which files get which instruction-set flags:
%   on x86-64 the AVX2 files are compiled with -mavx2 -mfma, and every file
%   with -DRINGMATCH_HAVE_AVX2, so that the modules take that path at call
%   time on a CPU that has it. On other processors these files are left
%   out, and the modules run their plain code, which gives the same results.
%
%   It needs a C++17 compiler that takes GCC-style options, as mex is set up
%   to use: GCC or Clang on Linux and macOS, MinGW-w64 on Windows (choose it
%   in MATLAB with mex -setup C++).
%
%   Example:
%     build_modules
%     addpath(fileparts(which('build_modules')))
%     D = absdiff([1 0; 2 4; 3 1], [1 2 0; 0 4 1; 5 1 2])
%
%   See also RINGALIGN, ABSDIFF, TENTDIFF.

here = fileparts(mfilename('fullpath'));
if nargin < 1 || isempty(outputFolder)
  outputFolder = here;
end
if nargin < 2 || isempty(sourceRoot)
  sourceRoot = fileparts(here);
end
outputFolder = absoluteFolder(outputFolder);
sourceRoot = absoluteFolder(sourceRoot);
if ~exist(outputFolder, 'dir')
  mkdir(outputFolder);
end

host.octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
host.arch = archName(host.octave);
host.root = sourceRoot;

objectRoot = tempname();
mkdir(objectRoot);
cleanup = onCleanup(@() rmdir(objectRoot, 's'));

manifest = readManifest(fullfile(sourceRoot, 'modules.manifest'));
isas = builtIsas(manifest, host.arch);
names = manifest.MODULES;
built = cell(1, numel(names));
for m = 1:numel(names)
  [gateway, sources, isaOf] = moduleSources(manifest, names{m}, isas);
  built{m} = buildModule(names{m}, gateway, sources, isaOf, manifest, isas, outputFolder, ...
                         fullfile(objectRoot, names{m}), host);
  helpFile = fullfile(here, [names{m} '.m']);
  if ~strcmp(outputFolder, here) && exist(helpFile, 'file')
    copyfile(helpFile, outputFolder);
  end
  fprintf('build_modules: %s\n', built{m});
end
if ~strcmp(outputFolder, here)
  % The shape-level functions, plain .m files, with their private functions.
  for name = {'contourhist', 'ringmatch', 'ringmatchall'}
    copyfile(fullfile(here, [name{1} '.m']), outputFolder);
  end
  privateFolder = fullfile(outputFolder, 'private');
  if ~exist(privateFolder, 'dir')
    mkdir(privateFolder);
  end
  copyfile(fullfile(here, 'private', '*.m'), privateFolder);
end
clear cleanup;
if nargout > 0
  varargout{1} = built;
end
end

function manifest = readManifest(file)
% Every line NAME = words of the manifest as a field NAME holding the words.
text = fileread(file);
manifest = struct();
lines = regexp(text, '\r?\n', 'split');
for k = 1:numel(lines)
  line = strtrim(lines{k});
  if isempty(line) || line(1) == '#'
    continue;
  end
  tokens = regexp(line, '^(\w+)\s*=\s*(.*)$', 'tokens', 'once');
  if isempty(tokens)
    error('build_modules:badManifest', 'build_modules: %s: not a line NAME = words: %s', ...
          file, line);
  end
  manifest.(tokens{1}) = regexp(tokens{2}, '\S+', 'match');
end
end

function words = field(manifest, name)
% The words of a manifest line, none when it is absent.
words = {};
if isfield(manifest, name)
  words = manifest.(name);
end
end

function isas = builtIsas(manifest, arch)
% The manifest's instruction sets that this processor has.
isas = {};
candidates = field(manifest, 'ISAS');
for k = 1:numel(candidates)
  if any(strcmp(field(manifest, [candidates{k} '_ARCHS']), arch))
    isas{end + 1} = candidates{k}; %#ok<AGROW>
  end
end
end

function [gateway, sources, isaOf] = moduleSources(manifest, name, isas)
% The gateway sources, and the sources of the module's parts and of the
% parts they use; isaOf{k} names the instruction set of sources{k} ('' for
% none).
gateway = field(manifest, [name '_GATEWAY']);
if isempty(gateway)
  error('build_modules:noGateway', 'build_modules: the manifest names no gateway of %s.', name);
end
named = field(manifest, [name '_PARTS']);
parts = {};
for k = 1:numel(named)
  for used = [named(k), field(manifest, [named{k} '_USES'])]
    if ~any(strcmp(parts, used{1}))
      parts{end + 1} = used{1}; %#ok<AGROW>
    end
  end
end
sources = {};
isaOf = {};
for k = 1:numel(parts)
  plain = field(manifest, [parts{k} '_SOURCES']);
  sources = [sources, plain]; %#ok<AGROW>
  isaOf = [isaOf, repmat({''}, 1, numel(plain))]; %#ok<AGROW>
  for i = 1:numel(isas)
    files = field(manifest, [parts{k} '_' isas{i} '_SOURCES']);
    sources = [sources, files]; %#ok<AGROW>
    isaOf = [isaOf, repmat(isas(i), 1, numel(files))]; %#ok<AGROW>
  end
end
end

function target = buildModule(name, gateway, sources, isaOf, manifest, isas, outputFolder, ...
                              objectFolder, host)
% Compiles every source but the gateway to an object, then links the module
% from the gateway sources and those objects.
defines = {};
for i = 1:numel(isas)
  defines = [defines, strcat('-D', field(manifest, [isas{i} '_DEFINE']))]; %#ok<AGROW>
end
% No fast-math and no contraction into fused multiply-adds: every path must
% give what the plain code gives, to the bit.
common = {'-std=c++17', '-O2', '-ffp-contract=off', '-fno-fast-math'};

paths = rootPaths(sources, host.root);
mkdir(objectFolder);
objects = {};
for k = 1:numel(paths)
  flags = common;
  if ~isempty(isaOf{k})
    flags = [common, field(manifest, [isaOf{k} '_FLAGS_GNU'])];
  end
  objects{end + 1} = compileObject(paths{k}, flags, defines, objectFolder, k, host); %#ok<AGROW>
end
target = linkModule(name, rootPaths(gateway, host.root), objects, common, defines, ...
                    outputFolder, host);
end

function paths = rootPaths(files, root)
% The manifest's paths, written from the root with /, as paths of this system.
paths = cell(size(files));
for k = 1:numel(files)
  paths{k} = fullfile(root, strrep(files{k}, '/', filesep));
end
end

function object = compileObject(source, flags, defines, objectFolder, index, host)
% One source file to one object, in a folder of its own so that files of the
% same name in different source folders do not meet.
[~, base] = fileparts(source);
folder = fullfile(objectFolder, sprintf('%02d', index));
mkdir(folder);
include = ['-I' host.root];
if host.octave
  object = fullfile(folder, [base '.o']);
  % Files first: mkoctfile takes a word that follows an option it does not
  % know (-mavx2, -ffp-contract=off) as that option's value.
  mex('-c', source, '-o', object, flags{:}, defines{:}, include);
else
  mex('-c', '-silent', defines{:}, include, ['CXXFLAGS=$CXXFLAGS ' strjoin(flags, ' ')], ...
      source, '-outdir', folder);
  found = dir(fullfile(folder, [base '.*']));
  object = fullfile(folder, found(1).name);
end
end

function target = linkModule(name, gateways, objects, flags, defines, outputFolder, host)
% The gateway sources are compiled in the link step, which makes mex link
% as C++ in both hosts.
include = ['-I' host.root];
target = fullfile(outputFolder, [name '.' mexext()]);
if host.octave
  linkFlags = {};
  exportsMap = fullfile(host.root, 'host', 'mex_exports.map');
  if isunix() && ~ismac() && exist(exportsMap, 'file')
    % Export mexFunction alone.
    linkFlags = {['-Wl,--version-script=' exportsMap]};
  end
  mex(gateways{:}, objects{:}, '-o', target, flags{:}, defines{:}, include, linkFlags{:});
else
  % MATLAB's mex exports mexFunction alone by itself. On Linux MATLAB ships
  % an older C++ runtime than the compiler's, so the module carries its own.
  linkFlags = {};
  if isunix() && ~ismac()
    linkFlags = {'LDFLAGS=$LDFLAGS -static-libstdc++ -static-libgcc'};
  end
  mex('-silent', defines{:}, include, ['CXXFLAGS=$CXXFLAGS ' strjoin(flags, ' ')], ...
      linkFlags{:}, gateways{:}, objects{:}, '-outdir', outputFolder, '-output', name);
end
end

function arch = archName(onOctave)
% The processor as the manifest names it.
if onOctave
  machine = computer();
  if ~isempty(regexp(machine, '^(x86_64|amd64)', 'once'))
    arch = 'x86_64';
  else
    arch = regexprep(machine, '-.*$', '');
  end
elseif any(strcmp(computer('arch'), {'glnxa64', 'win64', 'maci64'}))
  arch = 'x86_64';
else
  arch = computer('arch');
end
end

function folder = absoluteFolder(folder)
% mex runs the compiler from the current folder; paths must not depend on it.
if isempty(regexp(folder, '^([\\/]|[A-Za-z]:)', 'once'))
  folder = fullfile(pwd(), folder);
end
if numel(folder) > 1 && any(folder(end) == '\/')
  folder = folder(1:end - 1);
end
end
