# Turns the string tables (UTF-8 text files) into a C++ source that holds
# their bytes, so the tables are part of the program.
#   cmake -DOUT=<file.cpp> -DINPUTS=<a.txt|b.txt|...> -P embedStrings.cmake
string(REPLACE "|" ";" inputs "${INPUTS}")
set(body "// Generated from res/strings/*.txt; do not edit.\n#include \"resStringData.h\"\n\nnamespace {\n")
set(rows "")
set(count 0)
foreach(f IN LISTS inputs)
  get_filename_component(tag "${f}" NAME_WE)
  string(MAKE_C_IDENTIFIER "${tag}" id)
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" hexLen)
  math(EXPR size "${hexLen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A final 0 keeps the array non-empty.
  string(APPEND body "const unsigned char k_${id}[] = {${bytes}0};\n")
  string(APPEND rows "  {\"${tag}\", k_${id}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst resStringBlob_S g_resStringBlobs[] = {\n${rows}  {nullptr, nullptr, 0},\n};\nconst int g_resStringBlobCount = ${count};\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
