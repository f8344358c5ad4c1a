# Where the build puts the shared libraries, and what `cmake --install`
# delivers: headers, the three libraries, velmo and velmo-sim, a CMake package
# (find_package(Velmo): Velmo::Velmo, Velmo::CommVelmo, Velmo::VelmoJobs) and
# pkg-config files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The libraries side by side in <build>/lib (the DLLs and their import
# libraries too), so a program or a script loading one finds the others.
set(VELMO_LIBRARY_DIR ${PROJECT_BINARY_DIR}/lib)
set_target_properties(Velmo CommVelmo VelmoJobs PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${VELMO_LIBRARY_DIR}
  RUNTIME_OUTPUT_DIRECTORY ${VELMO_LIBRARY_DIR}
  ARCHIVE_OUTPUT_DIRECTORY ${VELMO_LIBRARY_DIR})

# Consumers include "velmo.h", "commvelmo.h" and "velmo_jobs.h" from the include folder.
foreach(lib IN ITEMS Velmo CommVelmo VelmoJobs)
  target_include_directories(${lib} INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()

# Installed, libVelmo finds libCommVelmo beside itself (libVelmoJobs both),
# and the programs find them in the library folder next to their own.
file(RELATIVE_PATH velmo_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(NOT WIN32)
  set_target_properties(Velmo VelmoJobs PROPERTIES INSTALL_RPATH "$ORIGIN")
  foreach(program IN ITEMS velmo velmo-sim)
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${velmo_bin_to_lib}")
    endif()
  endforeach()
endif()

install(TARGETS Velmo CommVelmo VelmoJobs EXPORT VelmoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/include/velmo.h
  ${PROJECT_SOURCE_DIR}/include/commvelmo.h
  ${PROJECT_SOURCE_DIR}/include/velmo_jobs.h
  ${PROJECT_SOURCE_DIR}/include/velmo_export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(program IN ITEMS velmo velmo-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(velmo_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Velmo)
install(EXPORT VelmoTargets NAMESPACE Velmo:: DESTINATION ${velmo_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelmoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VelmoConfig.cmake
  INSTALL_DESTINATION ${velmo_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelmoConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelmoConfig.cmake ${PROJECT_BINARY_DIR}/VelmoConfigVersion.cmake
  DESTINATION ${velmo_package_dir})

# pkg-config: velmo.pc, commvelmo.pc and velmojobs.pc. Their paths are relative to the
# file's own folder, so the tree works wherever it is installed (--prefix).
file(RELATIVE_PATH VELMO_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" VELMO_PC_TO_PREFIX "${VELMO_PC_TO_PREFIX}")
file(RELATIVE_PATH VELMO_PREFIX_TO_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH VELMO_PREFIX_TO_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
foreach(pc IN ITEMS velmo commvelmo velmojobs)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
