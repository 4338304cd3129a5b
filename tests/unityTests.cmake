# Writes OUT, the test files FILES (separated by "|") as one translation unit:
# first every header they include, then each file in a namespace of its own.
# cmake -DOUT=... -DTITLE=... -DFILES=a.cpp|b.cpp -P unityTests.cmake
# The file is rewritten only when its text changes.
string(REPLACE "|" ";" files "${FILES}")
set(headers)
set(body)
set(i 0)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^#include")
  list(APPEND headers ${lines})
  math(EXPR i "${i} + 1")
  string(APPEND body "namespace mirelta_unity_${i} {\n#include \"${file}\"\n}  // namespace mirelta_unity_${i}\n")
endforeach()
list(REMOVE_DUPLICATES headers)
string(JOIN "\n" headers ${headers})
file(CONFIGURE OUTPUT ${OUT} CONTENT "// The test files of ${TITLE} as one (tests/CMakeLists.txt).\n${headers}\n${body}" @ONLY)
