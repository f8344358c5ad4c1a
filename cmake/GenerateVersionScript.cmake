# Script mode: writes the linker version script of a shared library from the
# export declarations of its C header, so the library exports exactly the
# declared names and nothing of the standard library it was built with.
# Every declaration starts a line with the export macro:
#   <MACRO> <type> <Name>(...
# Arguments: HEADER, MACRO, OUTPUT.
file(STRINGS "${HEADER}" lines REGEX "^[ \t]*${MACRO}[ \t]")
set(names)
foreach(line IN LISTS lines)
  if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
set(text "{\n  global:\n")
foreach(name IN LISTS names)
  string(APPEND text "    ${name};\n")
endforeach()
string(APPEND text "  local: *;\n};\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
