# The automation server's clients: one test program under Wine (registration
# with regsvr32 and reg, early- and late-bound C++ clients, the type library,
# a VBScript client on the virtual drive), and the server's export table.
target_link_libraries(test_velmocom PRIVATE velmocom_ids ole32 oleaut32 uuid version)
target_compile_definitions(test_velmocom PRIVATE
  VELMOCOM_DLL="$<TARGET_FILE:VelmoCom>"
  VELMOCOM_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/drive_client.vbs")
# COM interfaces have no virtual destructors by design.
target_compile_options(test_velmocom PRIVATE -Wno-non-virtual-dtor)
add_dependencies(test_velmocom VelmoCom)

add_test(NAME dll_exports_VelmoCom
  COMMAND ${CMAKE_COMMAND} "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DLIBRARY=$<TARGET_FILE:VelmoCom>"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
