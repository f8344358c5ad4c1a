# Script mode: checks that a DLL's export table holds exactly the functions
# its header declares with the export macro, undecorated.
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<x.dll> -DHEADER=<x.h> -DMACRO=<X_API> -P CheckDllExports.cmake
file(STRINGS "${HEADER}" lines REGEX "^[ \t]*${MACRO}[ \t]")
set(declared)
foreach(line IN LISTS lines)
  if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
    list(APPEND declared "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)

include(${CMAKE_CURRENT_LIST_DIR}/DllExportTable.cmake)
read_dll_exports("${OBJDUMP}" "${LIBRARY}" exported)

set(missing ${declared})
list(REMOVE_ITEM missing ${exported} "")
set(extra ${exported})
list(REMOVE_ITEM extra ${declared} "")
list(LENGTH declared declared_count)
if(missing OR extra OR declared_count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY}: declared ${declared_count}; not exported: ${missing}; exported but not declared: ${extra}")
endif()
message(STATUS "${LIBRARY}: exports exactly the ${declared_count} declared functions")
