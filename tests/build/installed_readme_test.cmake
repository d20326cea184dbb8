# cmake -DBUILD=<build folder> -DWORK=<empty folder> -P installed_readme_test.cmake
#
# The README that an installation, and so the Debian package, brings speaks to the user of the installed
# program: how to start it and find its manual, and nothing of the scripts of a source tree.

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The installation failed:\n${errors}")
endif()

file(GLOB readmes ${WORK}/share/doc/morvel/README*)
if(NOT readmes)
  message(FATAL_ERROR "The installation brings no README")
endif()
foreach(readme IN LISTS readmes)
  file(READ ${readme} text)
  if(text MATCHES "scripts/")
    message(FATAL_ERROR "${readme} speaks of the scripts of a source tree")
  endif()
  if(NOT text MATCHES "`morvel`" OR NOT text MATCHES "F1")
    message(FATAL_ERROR "${readme} does not say how to start the program and open its manual")
  endif()
endforeach()
