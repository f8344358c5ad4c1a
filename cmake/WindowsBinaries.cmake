# Windows file properties of the project's binaries.

# velmo_version_resource(target description): a VERSIONINFO resource whose
# ProductVersion is VELMO_PRODUCT_VERSION, read back by OwnProductVersion.
function(velmo_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(VELMO_RC_TYPE VFT_DLL)
    set(VELMO_RC_FILE "${target}.dll")
  else()
    set(VELMO_RC_TYPE VFT_APP)
    set(VELMO_RC_FILE "${target}.exe")
  endif()
  set(VELMO_RC_NAME ${target})
  set(VELMO_RC_DESCRIPTION "${description}")
  string(REPLACE "." ";" parts "${VELMO_PRODUCT_VERSION}")
  list(APPEND parts 0 0 0 0)
  list(GET parts 0 VELMO_RC_V1)
  list(GET parts 1 VELMO_RC_V2)
  list(GET parts 2 VELMO_RC_V3)
  list(GET parts 3 VELMO_RC_V4)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# velmo_def_exports(target header macro): exports exactly the names the header
# declares with macro, from a .def file generated at build time (it follows
# declarations as they are added). The import library lib<target>.dll.a is
# produced beside the DLL.
function(velmo_def_exports target header macro)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  add_custom_command(OUTPUT ${def}
    COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DMACRO=${macro} -DFORMAT=def -DLIBRARY=${target}.dll -DOUTPUT=${def}
            -P ${PROJECT_SOURCE_DIR}/cmake/GenerateExports.cmake
    DEPENDS ${header} ${PROJECT_SOURCE_DIR}/cmake/GenerateExports.cmake
    COMMENT "Export list of ${target}.dll"
    VERBATIM)
  target_sources(${target} PRIVATE ${def})
endfunction()
