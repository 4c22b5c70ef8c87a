# modules.manifest holds what the files cannot say; the rest follows them.
#
# ringmatch_read_manifest(file): each line NAME = words becomes the list
# MANIFEST_<NAME> in the caller's scope, with $(ROOT) replaced by the folder
# of the manifest.
#
# ringmatch_describe_modules(root): from the folders of root and the
# manifest's lines, in the caller's scope:
#   RINGMATCH_MODULES             the modules, one folder each in modules/
#   RINGMATCH_<module>_GATEWAY    its gateway sources, modules/<module>/*.cpp
#   RINGMATCH_<module>_PARTS      the parts it calls (<module>_PARTS) and those
#                                 they call (<part>_USES), each once
#   RINGMATCH_PARTS               every part of some module
#   RINGMATCH_<part>_SOURCES      <part>/*.cpp but the instruction-set files
#   RINGMATCH_<part>_<isa>_SOURCES <part>/*_<isa>.cpp, for each of MANIFEST_ISAS
#   RINGMATCH_TOOLBOX_FILES       toolbox/*.m but build_modules.m, and
#                                 toolbox/private/*.m, relative to toolbox/
# Paths are from root. A module without a help file toolbox/<module>.m or
# without a gateway, and a part without a folder, stop the configuration.
function(ringmatch_read_manifest file)
  get_filename_component(root ${file} DIRECTORY)
  file(STRINGS ${file} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*([A-Za-z0-9_]+)[ \t]*=[ \t]*(.*)$")
      message(FATAL_ERROR "${file}: not a line NAME = words: '${line}'")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(REPLACE "$(ROOT)" "${root}" value "${CMAKE_MATCH_2}")
    separate_arguments(words UNIX_COMMAND "${value}")
    set(MANIFEST_${name} "${words}" PARENT_SCOPE)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()

function(ringmatch_describe_modules root)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${root}/modules
       ${root}/modules/*)
  set(modules)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${root}/modules/${entry})
      list(APPEND modules ${entry})
    endif()
  endforeach()
  list(SORT modules)
  set(all_parts)
  foreach(module IN LISTS modules)
    file(GLOB gateway CONFIGURE_DEPENDS RELATIVE ${root} ${root}/modules/${module}/*.cpp)
    if(NOT gateway)
      message(FATAL_ERROR "modules/${module}/ holds no gateway source (${module}.cpp)")
    endif()
    if(NOT EXISTS ${root}/toolbox/${module}.m)
      message(FATAL_ERROR "module ${module} has no help file toolbox/${module}.m")
    endif()
    set(parts)
    set(pending ${MANIFEST_${module}_PARTS})
    while(pending)
      list(POP_FRONT pending part)
      if(NOT part IN_LIST parts)
        list(APPEND parts ${part})
        list(APPEND pending ${MANIFEST_${part}_USES})
      endif()
    endwhile()
    set(RINGMATCH_${module}_GATEWAY ${gateway} PARENT_SCOPE)
    set(RINGMATCH_${module}_PARTS ${parts} PARENT_SCOPE)
    list(APPEND all_parts ${parts})
  endforeach()
  list(REMOVE_DUPLICATES all_parts)
  foreach(part IN LISTS all_parts)
    if(NOT IS_DIRECTORY ${root}/${part})
      message(FATAL_ERROR "modules.manifest names a part ${part}, but there is no folder ${part}/")
    endif()
    file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${part}/*.cpp)
    foreach(isa IN LISTS MANIFEST_ISAS)
      set(files ${sources})
      list(FILTER files INCLUDE REGEX "_${isa}\\.cpp$")
      list(FILTER sources EXCLUDE REGEX "_${isa}\\.cpp$")
      set(RINGMATCH_${part}_${isa}_SOURCES ${files} PARENT_SCOPE)
    endforeach()
    set(RINGMATCH_${part}_SOURCES ${sources} PARENT_SCOPE)
  endforeach()
  file(GLOB toolbox CONFIGURE_DEPENDS RELATIVE ${root}/toolbox ${root}/toolbox/*.m
       ${root}/toolbox/private/*.m)
  list(REMOVE_ITEM toolbox build_modules.m)
  set(RINGMATCH_MODULES ${modules} PARENT_SCOPE)
  set(RINGMATCH_PARTS ${all_parts} PARENT_SCOPE)
  set(RINGMATCH_TOOLBOX_FILES ${toolbox} PARENT_SCOPE)
endfunction()
