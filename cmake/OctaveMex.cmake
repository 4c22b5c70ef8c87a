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

# ringmatch_add_octave_module(target module folder [NAME name] [WITHOUT_PARTS]
#                             [SOURCES ...] [DEFINITIONS ...]):
# the module <module>.mex (or <name>.mex) in folder, from its gateway and the
# logic it links (none with WITHOUT_PARTS), exporting mexFunction alone in
# this platform's form (modules.manifest); SOURCES and DEFINITIONS are added
# to the module's own compilation. The modules and the
# benchmarks' variants (bench/CMakeLists.txt) are all made by it.
function(ringmatch_add_octave_module target module folder)
  cmake_parse_arguments(PARSE_ARGV 3 arg "WITHOUT_PARTS" "NAME" "SOURCES;DEFINITIONS")
  if(NOT arg_NAME)
    set(arg_NAME ${module})
  endif()
  set(libs ${${module}_LIBS})
  if(arg_WITHOUT_PARTS)
    set(libs)
  endif()
  add_library(${target} MODULE ${${module}_SOURCES} ${arg_SOURCES})
  target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  target_include_directories(${target} PRIVATE ${OCTAVE_INCLUDE_DIR} ${OCTAVE_INCLUDE_DIR}/..)
  target_link_directories(${target} PRIVATE ${OCTAVE_LIB_DIR})
  target_link_libraries(${target} PRIVATE ${libs} octinterp octave)
  target_link_options(${target} PRIVATE ${RINGMATCH_EXPORT_OPTIONS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${arg_NAME} PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${folder})
endfunction()

# The modules in build/octave, with the toolbox's .m files: `help name` reads
# the help file beside the .mex, while calls go to the .mex, which takes
# precedence in the same folder. `octave_modules` builds them all.
set(RINGMATCH_OCTAVE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/octave)
add_custom_target(octave_modules)
foreach(module IN LISTS RINGMATCH_MODULES)
  ringmatch_add_octave_module(${module}_octave ${module} ${RINGMATCH_OCTAVE_OUTPUT_DIR})
  add_dependencies(octave_modules ${module}_octave)
endforeach()
foreach(file IN LISTS RINGMATCH_TOOLBOX_FILES)
  configure_file(${CMAKE_SOURCE_DIR}/toolbox/${file} ${RINGMATCH_OCTAVE_OUTPUT_DIR}/${file} COPYONLY)
endforeach()

