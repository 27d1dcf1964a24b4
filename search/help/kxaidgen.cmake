# Runs the help-file maker as a build step: the host paths PREFIX (the texts'
# prefix) and OUT (the help file) are given to it as paths of a drive C that is
# the host's root. Its output (the beep of program help) stays out of the build
# log; a failed run fails the build.
#   cmake -DKXAIDGEN=<program> -DPREFIX=<host prefix> -DOUT=<host help file> -P kxaidgen.cmake
foreach(v KXAIDGEN PREFIX OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "kxaidgen.cmake: ${v} is not set")
  endif()
endforeach()
file(REMOVE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env KX_DRIVES=C=/ ${KXAIDGEN} C:${PREFIX} C:${OUT}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT})
  message(FATAL_ERROR "KXAIDGEN ${PREFIX} ${OUT} failed (${rc}): ${err}")
endif()
