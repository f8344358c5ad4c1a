# Script mode: writes the module-definition file of a DLL from the export
# declarations of its C header, so the DLL exports exactly the declared names,
# undecorated. Every declaration starts a line with the export macro:
#   <MACRO> <type> <Name>(...
# Arguments: HEADER, MACRO, LIBRARY (file name of the DLL), OUTPUT.
file(STRINGS "${HEADER}" lines REGEX "^[ \t]*${MACRO}[ \t]")
set(names)
foreach(line IN LISTS lines)
  if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
set(text "LIBRARY \"${LIBRARY}\"\nEXPORTS\n")
foreach(name IN LISTS names)
  string(APPEND text "  ${name}\n")
endforeach()
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
