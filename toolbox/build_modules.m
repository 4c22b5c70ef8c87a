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
%   A module is made of the C++ files found in these folders of sourceRoot:
%   dispatch/, then core/ and align/ (ringalign) or distance/ (absdiff,
%   tentdiff), and its gateway folder modules/<name>/. Every file is compiled on its own
%   (mex -c) with -std=c++17 -O2 -ffp-contract=off, since results are
%   compared bit for bit, and the module is then linked.
%
%   Instruction-set files are chosen by name: *_avx2.cpp is compiled with
%   -mavx2 -mfma. When a module has such files, all of its files are
%   compiled with -DRINGMATCH_HAVE_AVX2, so that the module takes that path
%   at call time on a CPU that has it.
%   On a host that is not x86-64 these files are left out, and the modules
%   run their plain code, which gives the same results.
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
host.x86_64 = isX86_64(host.octave);
host.root = sourceRoot;

objectRoot = tempname();
mkdir(objectRoot);
cleanup = onCleanup(@() rmdir(objectRoot, 's'));

names = {'ringalign', 'absdiff', 'tentdiff'};
logicFolders = {{'core', 'align'}, {'distance'}, {'distance'}};
built = cell(1, numel(names));
for m = 1:numel(names)
  folders = [{'dispatch'}, logicFolders{m}, {fullfile('modules', names{m})}];
  built{m} = buildModule(names{m}, folders, outputFolder, fullfile(objectRoot, names{m}), host);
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

function target = buildModule(name, folders, outputFolder, objectFolder, host)
% Compiles every source of the module to an object, then links the module
% from the gateway sources and those objects.
sources = {};
for k = 1:numel(folders)
  sources = [sources, listSources(fullfile(host.root, folders{k}))]; %#ok<AGROW>
end
gatewayFolder = fullfile(host.root, folders{end});
isGateway = strncmp(sources, [gatewayFolder filesep], numel(gatewayFolder) + 1);
if ~any(isGateway)
  error('build_modules:noGateway', 'build_modules: no C++ source found in %s.', gatewayFolder);
end
isAvx2 = ~cellfun('isempty', regexp(sources, '_avx2\.cpp$', 'once'));
if ~host.x86_64
  keep = ~isAvx2;
  sources = sources(keep);
  isGateway = isGateway(keep);
  isAvx2 = isAvx2(keep);
end

defines = {};
if any(isAvx2)
  defines{end + 1} = '-DRINGMATCH_HAVE_AVX2';
end
% No fast-math and no contraction into fused multiply-adds: every path must
% give what the plain code gives, to the bit.
common = {'-std=c++17', '-O2', '-ffp-contract=off', '-fno-fast-math'};
avx2Flags = {'-mavx2', '-mfma'};

mkdir(objectFolder);
objects = {};
for k = find(~isGateway)
  flags = common;
  if isAvx2(k)
    flags = [common, avx2Flags];
  end
  objects{end + 1} = compileObject(sources{k}, flags, defines, objectFolder, k, host); %#ok<AGROW>
end
target = linkModule(name, sources(isGateway), objects, common, defines, outputFolder, host);
end

function files = listSources(folder)
% The .cpp files of a folder, sorted by name; none when it does not exist.
files = {};
if ~exist(folder, 'dir')
  return;
end
entries = dir(fullfile(folder, '*.cpp'));
names = sort({entries.name});
files = cell(1, numel(names));
for k = 1:numel(names)
  files{k} = fullfile(folder, names{k});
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

function tf = isX86_64(onOctave)
if onOctave
  tf = ~isempty(regexp(computer(), '^(x86_64|amd64)', 'once'));
else
  tf = any(strcmp(computer('arch'), {'glnxa64', 'win64', 'maci64'}));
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
