# cmake -DCHECK=<check_includes.cmake> -DWORK=<empty folder> -P includes_test.cmake
#
# The include check of the build, on a small tree of two rooms: it lets the order through and stops each kind
# of include against it.

file(REMOVE_RECURSE ${WORK})

# Writes the files of the tree: pairs of a path under src/ and its one include, on line 3. The comment above it
# names the header too, with what a list would split or join at.
function(tree)
  file(REMOVE_RECURSE ${WORK}/src)
  while(ARGN)
    list(POP_FRONT ARGN path header)
    file(WRITE ${WORK}/src/${path}
         "// ${path} needs ${header}; see [below\n#include <vector>\n#include \"${header}\"\n")
  endwhile()
endfunction()

# Runs the check on the room `upper`, which uses `lower` and has the folders `.`, then `tool`, then `area` and
# `side` on one level.
function(expect verdict text)
  file(REMOVE ${WORK}/stamp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOM=upper -DFOLDER=${WORK}/src "-DROOMS=upper|lower"
                          "-DLEVELS=.|tool|area side" "-DKNOT=${ARGN}" -DSTAMP=${WORK}/stamp -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(verdict STREQUAL "passes")
    if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/stamp)
      message(FATAL_ERROR "The check refused a tree in order:\n${output}")
    endif()
  elseif(result EQUAL 0 OR EXISTS ${WORK}/stamp OR NOT output MATCHES "${text}")
    message(FATAL_ERROR "The check should have said \"${text}\", but it said:\n${output}")
  endif()
endfunction()

set(lower lower/base.h lower/base.h)
set(in_order ${lower} upper/own.h lower/base.h upper/tool/tool.h upper/own.h upper/area/area.cpp upper/tool/tool.h
             upper/side/side.h upper/tool/tool.h)
tree(${in_order})
expect(passes "")

tree(${in_order} upper/area/other.cpp top/top.h top/top.h lower/base.h)
expect(fails "src/upper/area/other.cpp:3: upper may not include top/top.h: it uses only upper, lower")

tree(${in_order} upper/tool/more.h upper/area/area.h)
expect(fails "src/upper/tool/more.h:3: upper/tool may not include upper/area/area.h")

tree(${in_order} upper/side/next.cpp upper/area/area.h)
expect(fails "src/upper/side/next.cpp:3: upper/side may not include upper/area/area.h")

tree(${in_order} upper/late.cpp upper/tool/tool.h)
expect(fails "src/upper/late.cpp:3: the own files of upper may not include upper/tool/tool.h")

tree(${in_order} upper/stray/stray.cpp upper/own.h)
expect(fails "the folder upper/stray has no level")

tree(${in_order} upper/tool/bare.cpp own.h)
expect(fails "src/upper/tool/bare.cpp:3: own.h is to be included by its path from src/")

# However it begins, a path with a step back is refused, even one that starts in the includer's own folder.
foreach(header ../own.h upper/tool/../area/area.h lower/../upper/area/area.h)
  tree(${in_order} upper/tool/back.cpp ${header})
  expect(fails "src/upper/tool/back.cpp:3: ${header} is to be included by its path from src/")
endforeach()

tree(${in_order} upper/tool/knot.cpp upper/area/area.h)
expect(passes "" "tool/knot.cpp|upper/area/area.h")
tree(${in_order})
expect(fails "src/upper/tool/knot.cpp no longer includes upper/area/area.h: the knot is untied"
       "tool/knot.cpp|upper/area/area.h")
