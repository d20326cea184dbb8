# Sources and resources are globbed, so that a new table or form needs no edit of the build.

function(morvel_sources out)
  list(TRANSFORM ARGN APPEND /*.cpp OUTPUT_VARIABLE sources)
  list(TRANSFORM ARGN APPEND /*.h OUTPUT_VARIABLE headers)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${sources} ${headers})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# morvel_library(<folder> <library>...): a static library of the folder's sources but its main.cpp.
function(morvel_library name)
  morvel_sources(files ${name})
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# morvel_program(<name> <folder> <library>...): a program of the folder's main.cpp.
function(morvel_program name folder)
  add_executable(${name} ${folder}/main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# morvel_embed(<target> <base folder> <folder>): builds the folder's files in, under ":/<folder>/".
function(morvel_embed target base folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${base}/${folder}/*)
  list(FILTER files EXCLUDE REGEX "\\.(cpp|h)$")
  qt_add_resources(${target} ${folder}_files PREFIX / BASE ${base} FILES ${files} OPTIONS --no-compress)
endfunction()
