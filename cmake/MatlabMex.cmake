# MATLAB MEX modules through FindMatlab, when a MATLAB is installed.
# Point Matlab_ROOT_DIR at the installation if it is not found on its own.
find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
if(NOT Matlab_FOUND)
  message(STATUS "MATLAB not found: the MATLAB MEX build is skipped")
  return()
endif()
message(STATUS "MATLAB MEX build: ${Matlab_ROOT_DIR}")

set(RINGMATCH_MATLAB_OUTPUT_DIR ${CMAKE_BINARY_DIR}/matlab)
foreach(module IN LISTS RINGMATCH_MODULES)
  matlab_add_mex(NAME ${module}_matlab MODULE
                 SRC ${${module}_SOURCES}
                 OUTPUT_NAME ${module}
                 LINK_TO ${${module}_LIBS})
  # MATLAB's facts of this platform (modules.manifest): on Linux it ships an
  # older C++ runtime than this compiler's, so the module carries its own.
  if(RINGMATCH_MATLAB_LINK_OPTIONS)
    target_link_options(${module}_matlab PRIVATE ${RINGMATCH_MATLAB_LINK_OPTIONS})
  endif()
  set_target_properties(${module}_matlab PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${RINGMATCH_MATLAB_OUTPUT_DIR})
endforeach()
# The help files beside the modules, and the shape-level functions, as for Octave.
foreach(file IN LISTS RINGMATCH_TOOLBOX_FILES)
  configure_file(${CMAKE_SOURCE_DIR}/toolbox/${file} ${RINGMATCH_MATLAB_OUTPUT_DIR}/${file} COPYONLY)
endforeach()
