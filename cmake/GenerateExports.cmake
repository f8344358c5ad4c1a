# Script mode: writes the export list of a shared library from the export
# declarations of its C header, so the library exports exactly the declared
# names: a module-definition file for a DLL (FORMAT def, undecorated names)
# or a linker version script for ELF (FORMAT map; it also keeps the standard
# library's symbols out of the export table).
# Every declaration starts a line with the export macro:
#   <MACRO> <type> <Name>(...
# Arguments: HEADER, MACRO, FORMAT, OUTPUT, and LIBRARY (the DLL's file name) for def.
file(STRINGS "${HEADER}" lines REGEX "^[ \t]*${MACRO}[ \t]")
set(names)
foreach(line IN LISTS lines)
  if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
if(FORMAT STREQUAL "def")
  set(text "LIBRARY \"${LIBRARY}\"\nEXPORTS\n")
  foreach(name IN LISTS names)
    string(APPEND text "  ${name}\n")
  endforeach()
elseif(FORMAT STREQUAL "map")
  set(text "{\n  global:\n")
  foreach(name IN LISTS names)
    string(APPEND text "    ${name};\n")
  endforeach()
  string(APPEND text "  local: *;\n};\n")
else()
  message(FATAL_ERROR "FORMAT must be def or map")
endif()
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
