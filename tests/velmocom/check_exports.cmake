# Script mode: VelmoCom.dll exports exactly the four entry points of an
# in-process server.
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<VelmoCom.dll> -P check_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DllExportTable.cmake)
read_dll_exports("${OBJDUMP}" "${LIBRARY}" exported)
set(expected DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports [${exported}], not exactly [${expected}]")
endif()
