# velmo_version_script(target header macro): on ELF platforms the shared
# library exports exactly the names the header declares with macro, from a
# version script generated at build time (it follows declarations as they are added).
function(velmo_version_script target header macro)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  add_custom_command(OUTPUT ${script}
    COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DMACRO=${macro} -DFORMAT=map -DOUTPUT=${script}
            -P ${PROJECT_SOURCE_DIR}/cmake/GenerateExports.cmake
    DEPENDS ${header} ${PROJECT_SOURCE_DIR}/cmake/GenerateExports.cmake
    COMMENT "Export list of ${target}"
    VERBATIM)
  add_custom_target(${target}_exports DEPENDS ${script})
  add_dependencies(${target} ${target}_exports)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
