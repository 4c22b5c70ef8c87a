// The stand-in root's extern/version source. matlab_add_mex compiles it into
// every module of a MATLAB from R2016b on; the module then exports, beside
// mexFunction, the entry through which the host asks which interface the module
// was built for. The stand-in's host never asks: it only has to be exported.

extern "C" void mexfilerequiredapiversion(unsigned int* builtByRelease,
                                          unsigned int* targetApiVersion) {
  *builtByRelease = 0;
  *targetApiVersion = 0;
}
