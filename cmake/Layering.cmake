# The rooms of src/ and the order in which they use one another, held by the build: before a room is compiled,
# every include of its sources is checked (cmake/check_includes.cmake), and one against the order fails the build.
#
# morvel_room(<room> USES <library>... [LEVELS <level>...] [KNOT <file> <header>])
#
#   morvel_room(menus USES forms LEVELS . modules)
#
# A room is a library of its folder (see morvel_library). It may include the rooms that it links, directly or
# through another room, and no other. Within the room, each folder may include only the folders of the levels
# before its own: a level is one folder, or several in one string, which then do not include one another; "."
# stands for the room's own files. A room without LEVELS keeps all its sources in its own folder. KNOT lets one
# include against the order through while it is being untied (the file as the room names it, the header as it
# is included); the check refuses the KNOT once the include has gone, so that the exception goes with it.

set(MORVEL_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

function(morvel_room name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;LEVELS;KNOT")
  morvel_library(${name} ${arg_USES})

  set(rooms ${name})
  foreach(library IN LISTS arg_USES)
    if(TARGET ${library})
      get_target_property(used ${library} MORVEL_ROOMS)
      if(used)
        list(APPEND rooms ${used})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES rooms)
  set_target_properties(${name} PROPERTIES MORVEL_ROOMS "${rooms}")

  # Lists travel as words joined by "|", so that no semicolon has to cross the command line.
  if(NOT arg_LEVELS)
    set(arg_LEVELS .)
  endif()
  string(JOIN "|" levels ${arg_LEVELS})
  string(JOIN "|" rooms ${rooms})
  string(JOIN "|" knot ${arg_KNOT})
  get_target_property(sources ${name} SOURCES)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${name} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR} -DROOMS=${rooms} -DLEVELS=${levels}
            -DKNOT=${knot} -DSTAMP=${stamp} -P ${MORVEL_INCLUDE_CHECK}
    DEPENDS ${sources} ${MORVEL_INCLUDE_CHECK}
    COMMENT "Checking the includes of ${name} against the order of the rooms"
    VERBATIM)
  target_sources(${name} PRIVATE ${stamp})
endfunction()
