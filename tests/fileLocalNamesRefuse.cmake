# The check of a library's file-local names (src/fileLocalNames.cmake)
# refuses two files that define the same one, naming each file and line,
# and nothing else: members, locals, declarations, named namespaces, comments
# and strings are not file-local definitions.
# cmake -DSCRIPT=fileLocalNames.cmake -DDATA=<fixture folder> -P fileLocalNamesRefuse.cmake
function(check files expectOk)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTITLE=fixture "-DFILES=${files}" -P ${SCRIPT}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(expectOk AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${files} was refused:\n${err}")
  endif()
  if(NOT expectOk AND rc EQUAL 0)
    message(FATAL_ERROR "${files} was taken")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

check("${DATA}/replies.cpp|${DATA}/probe.cpp" FALSE)
string(REGEX REPLACE "[ \n]+" " " err "${err}")
foreach(expected
    "`kIdle`: ${DATA}/replies.cpp:6, ${DATA}/probe.cpp:17"
    "`OnZev`: ${DATA}/replies.cpp:8, ${DATA}/probe.cpp:26"
    "`Ready`: ${DATA}/replies.cpp:21, ${DATA}/probe.cpp:31")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${expected}\" in:\n${err}")
  endif()
endforeach()
foreach(name State kBody Reply Count seen Shared kText kAsk Probe Phase)
  string(FIND "${err}" "`${name}`" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "`${name}` is no repeated file-local name:\n${err}")
  endif()
endforeach()

check("${DATA}/replies.cpp|${DATA}/clean.cpp" TRUE)
