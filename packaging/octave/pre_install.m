function pre_install (desc)
  % pkg install runs this in the unpacked package before it copies inst/:
  % build_modules, the build that also runs from the sources, compiles the
  % modules from src/ into inst/, beside their help files, with this
  % Octave's mkoctfile and the flags of modules.manifest.
  package = pwd ();
  src = fullfile (package, 'src');
  % In a folder of its own below src/, which pkg does not install.
  tools = fullfile (src, 'toolbox');
  addpath (tools);
  unwind_protect
    build_modules (fullfile (package, 'inst'), src);
  unwind_protect_cleanup
    rmpath (tools);
  end_unwind_protect
end
