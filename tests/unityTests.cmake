# Writes OUT, the test files FILES (separated by "|") as one translation unit:
# first every header they include, then each file in a namespace of its own.
# cmake -DOUT=... -DTITLE=... -DFILES=a.cpp|b.cpp -P unityTests.cmake
# The file is rewritten only when its text changes.
#
# A file that cannot work inside its namespace is refused, with its name and
# line, before anything is written (see "Writing a test file" in
# tests/CMakeLists.txt):
# - a declaration with `extern` (other than `extern "C"`) names a global, but
#   inside the namespace it declares a new name that nothing defines, and the
#   link fails without saying why;
# - a `#define` that the file does not `#undef` reaches every file after it.
string(REPLACE "|" ";" files "${FILES}")
set(headers)
set(body)
set(refused)
set(i 0)
foreach(file IN LISTS files)
  # One list item per line, to count lines: the characters that mean
  # something in a CMake list become plain ones (the checks need none of them).
  file(READ ${file} text)
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(n 0)
  set(defines)
  foreach(line IN LISTS text)
    math(EXPR n "${n} + 1")
    if(line MATCHES "^[ \t]*extern[ \t]+[^\" \t]")
      list(APPEND refused "  ${file}:${n}: `extern` declares a name inside the file's namespace, not the global: include the header that declares it")
    elseif(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND defines "${CMAKE_MATCH_1}:${n}")
    elseif(line MATCHES "^[ \t]*#[ \t]*undef[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(FILTER defines EXCLUDE REGEX "^${CMAKE_MATCH_1}:")
    endif()
  endforeach()
  foreach(d IN LISTS defines)
    string(REGEX REPLACE "^(.*):([0-9]+)$" "\\1;\\2" d "${d}")
    list(GET d 0 name)
    list(GET d 1 at)
    list(APPEND refused "  ${file}:${at}: `#define ${name}` reaches the test files compiled after this one: `#undef ${name}` at the end of the file")
  endforeach()

  file(STRINGS ${file} lines REGEX "^#include")
  list(APPEND headers ${lines})
  math(EXPR i "${i} + 1")
  string(APPEND body "namespace mirelta_unity_${i} {\n#include \"${file}\"\n}  // namespace mirelta_unity_${i}\n")
endforeach()
if(refused)
  list(JOIN refused "\n" refused)
  message(FATAL_ERROR "Test files compiled together (${TITLE}):\n${refused}")
endif()
list(REMOVE_DUPLICATES headers)
string(JOIN "\n" headers ${headers})
file(CONFIGURE OUTPUT ${OUT} CONTENT "// The test files of ${TITLE} as one (tests/CMakeLists.txt).\n${headers}\n${body}" @ONLY)
