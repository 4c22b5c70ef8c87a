# Octave MEX modules (<name>.mex), built against the installed Octave's own
# mex.h with the flags that mkoctfile reports.
find_program(MKOCTFILE_EXECUTABLE mkoctfile)
if(NOT MKOCTFILE_EXECUTABLE)
  message(FATAL_ERROR "mkoctfile not found: install Octave's development files "
                      "(apt-get install -y octave liboctave-dev) or configure with -DRINGMATCH_OCTAVE=OFF")
endif()

function(octave_config variable result)
  execute_process(COMMAND ${MKOCTFILE_EXECUTABLE} -p ${variable}
                  OUTPUT_VARIABLE value ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${result} "${value}" PARENT_SCOPE)
endfunction()

octave_config(OCTINCLUDEDIR OCTAVE_INCLUDE_DIR)
octave_config(OCTLIBDIR OCTAVE_LIB_DIR)
if(NOT EXISTS "${OCTAVE_INCLUDE_DIR}/mex.h")
  message(FATAL_ERROR "Octave's mex.h not found in '${OCTAVE_INCLUDE_DIR}'")
endif()
message(STATUS "Octave MEX build: ${OCTAVE_INCLUDE_DIR}")

set(RINGMATCH_OCTAVE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/octave)
foreach(module IN LISTS RINGMATCH_MODULES)
  add_library(${module}_octave MODULE ${${module}_SOURCES})
  target_include_directories(${module}_octave PRIVATE ${OCTAVE_INCLUDE_DIR} ${OCTAVE_INCLUDE_DIR}/..)
  target_link_directories(${module}_octave PRIVATE ${OCTAVE_LIB_DIR})
  target_link_libraries(${module}_octave PRIVATE ${${module}_LIBS} octinterp octave)
  # Export mexFunction alone, in this platform's form (modules.manifest).
  target_link_options(${module}_octave PRIVATE ${RINGMATCH_EXPORT_OPTIONS})
  set_target_properties(${module}_octave PROPERTIES
    OUTPUT_NAME ${module} PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${RINGMATCH_OCTAVE_OUTPUT_DIR})
  # The help text: `help name` reads the .m file beside the .mex, while calls
  # go to the .mex, which takes precedence in the same folder.
  configure_file(${CMAKE_SOURCE_DIR}/toolbox/${module}.m ${RINGMATCH_OCTAVE_OUTPUT_DIR}/${module}.m
                 COPYONLY)
endforeach()
foreach(file IN LISTS RINGMATCH_TOOLBOX_FILES)
  configure_file(${CMAKE_SOURCE_DIR}/toolbox/${file} ${RINGMATCH_OCTAVE_OUTPUT_DIR}/${file} COPYONLY)
endforeach()

# The tests' build of the modules, in build/octave_probe: each call appends the
# kernel path it took to the file named by RINGMATCH_PATH_LOG, so that the
# tests of RINGMATCH_KERNEL_PATH see which path ran. Its own copy of the
# dispatch, built with RINGMATCH_PATH_LOG, takes the place of the one in
# dispatch_core.
if(RINGMATCH_TESTS)
  set(RINGMATCH_OCTAVE_PROBE_DIR ${CMAKE_BINARY_DIR}/octave_probe)
  foreach(module IN LISTS RINGMATCH_MODULES)
    add_library(${module}_octave_probe MODULE ${${module}_SOURCES}
                ${CMAKE_SOURCE_DIR}/dispatch/kernel_path.cpp)
    target_compile_definitions(${module}_octave_probe PRIVATE RINGMATCH_PATH_LOG)
    target_include_directories(${module}_octave_probe PRIVATE ${OCTAVE_INCLUDE_DIR}
                               ${OCTAVE_INCLUDE_DIR}/..)
    target_link_directories(${module}_octave_probe PRIVATE ${OCTAVE_LIB_DIR})
    target_link_libraries(${module}_octave_probe PRIVATE ${${module}_LIBS} octinterp octave)
    target_link_options(${module}_octave_probe PRIVATE ${RINGMATCH_EXPORT_OPTIONS})
    set_target_properties(${module}_octave_probe PROPERTIES
      OUTPUT_NAME ${module} PREFIX "" SUFFIX ".mex"
      LIBRARY_OUTPUT_DIRECTORY ${RINGMATCH_OCTAVE_PROBE_DIR})
  endforeach()
endif()
