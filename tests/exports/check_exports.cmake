# Checks that a shared library exports exactly the functions its header
# declares with the given export macro, no more and no fewer.
#
#   cmake -DNM=<nm> -DLIBRARY=<lib.so> -DHEADER=<header.h> -DMACRO=<MACRO_API> -P check_exports.cmake

foreach(var NM LIBRARY HEADER MACRO)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_exports: ${var} not given")
  endif()
endforeach()

# Declared: "<MACRO> <type> <Name>(", the type possibly spanning several
# words and pointer stars. Comments are dropped first so that a name in a
# comment does not count.
file(READ "${HEADER}" text)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
string(REGEX MATCHALL "[^A-Za-z0-9_]${MACRO}[ \t\r\n]+[^;(#]*[^A-Za-z0-9_;(#]([A-Za-z_][A-Za-z0-9_]*)[ \t\r\n]*\\(" decls "${text}")
set(declared)
foreach(decl IN LISTS decls)
  # The macro's own definition lines do not end in "(" after a name, so every
  # match here is a declaration; take the identifier before the parenthesis.
  string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t\r\n]*\\($" _ "${decl}")
  list(APPEND declared "${CMAKE_MATCH_1}")
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)

# Exported: every symbol the library defines in its dynamic symbol table.
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE nm_out ERROR_VARIABLE nm_err RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "check_exports: ${NM} failed on ${LIBRARY}: ${nm_err}")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(exported)
foreach(line IN LISTS nm_lines)
  # "<address> <type> <name>[@version]"
  if(line MATCHES "^[0-9A-Fa-f]* *[A-Za-z] ([^ @]+)")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES exported)
list(SORT exported)

set(missing ${declared})
if(exported)
  list(REMOVE_ITEM missing ${exported})
endif()
set(extra ${exported})
if(declared)
  list(REMOVE_ITEM extra ${declared})
endif()

get_filename_component(lib_name "${LIBRARY}" NAME)
list(LENGTH declared n_declared)
if(missing OR extra)
  string(REPLACE ";" " " missing_text "${missing}")
  string(REPLACE ";" " " extra_text "${extra}")
  message(FATAL_ERROR "${lib_name} does not export exactly what ${HEADER} declares\n"
    "  declared but not exported: ${missing_text}\n"
    "  exported but not declared: ${extra_text}")
endif()
message(STATUS "${lib_name}: ${n_declared} exports, as declared")
