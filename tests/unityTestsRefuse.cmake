# The gathering of test files (unityTests.cmake) refuses what cannot work
# inside a unit, naming the file and line, and takes a file that can.
# cmake -DSCRIPT=unityTests.cmake -DDATA=<fixture folder> -DOUT=<file> -P unityTestsRefuse.cmake
function(gather name expectOk expectText)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOUT=${OUT} -DTITLE=fixture "-DFILES=${DATA}/clean.cpp|${DATA}/${name}" -P ${SCRIPT}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(expectOk AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} was refused:\n${err}")
  endif()
  if(NOT expectOk AND rc EQUAL 0)
    message(FATAL_ERROR "${name} was taken")
  endif()
  string(FIND "${err}" "${expectText}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: no \"${expectText}\" in:\n${err}")
  endif()
endfunction()

gather(externAtFileScope.cpp FALSE "${DATA}/externAtFileScope.cpp:6: `extern`")
gather(defineKept.cpp FALSE "${DATA}/defineKept.cpp:5: `#define KEPT_TWO`")
gather(clean.cpp TRUE "")
