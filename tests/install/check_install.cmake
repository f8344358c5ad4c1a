# Installs the build into a temporary prefix, builds the consumer project
# against it (MODE "package": find_package(Velmo); MODE "pkg-config") and runs
# it. The prefix and the consumer's build are removed however the check ends.
#   cmake -DBUILD_DIR= -DCONSUMER_DIR= -DMODE= -DVERSION= -DPRODUCT_VERSION=
#         -DLIBDIR= -DBINDIR= -DINCLUDEDIR= -DGENERATOR= -DC_COMPILER=
#         [-DC_FLAGS= -DEXE_LINKER_FLAGS=] -P check_install.cmake

set(temp_root "$ENV{TMPDIR}")
if(NOT temp_root)
  set(temp_root /tmp)
endif()
string(RANDOM LENGTH 10 tag)
set(work "${temp_root}/velmo-install-${MODE}-${tag}")
set(prefix "${work}/prefix")
file(MAKE_DIRECTORY "${work}")

# run(<step> COMMAND ...): runs the command; on failure keeps the first error.
macro(run step)
  if(NOT failure)
    execute_process(${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
    if(NOT result EQUAL 0)
      set(failure "${step} failed (${result}):\n${out}\n${err}")
    endif()
  endif()
endmacro()

set(failure "")
run("install" COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

if(NOT failure)
  foreach(file IN ITEMS
      ${INCLUDEDIR}/velmo.h ${INCLUDEDIR}/commvelmo.h ${INCLUDEDIR}/velmo_jobs.h ${INCLUDEDIR}/velmo_export.h
      ${BINDIR}/velmo ${BINDIR}/velmo-sim
      ${LIBDIR}/libVelmo.so ${LIBDIR}/libCommVelmo.so ${LIBDIR}/libVelmoJobs.so
      ${LIBDIR}/cmake/Velmo/VelmoConfig.cmake ${LIBDIR}/cmake/Velmo/VelmoConfigVersion.cmake
      ${LIBDIR}/cmake/Velmo/VelmoTargets.cmake
      ${LIBDIR}/pkgconfig/velmo.pc ${LIBDIR}/pkgconfig/commvelmo.pc ${LIBDIR}/pkgconfig/velmojobs.pc)
    if(NOT EXISTS "${prefix}/${file}")
      string(APPEND failure "not installed: ${file}\n")
    endif()
  endforeach()
endif()

# The installed libVelmo finds libCommVelmo beside itself, and libVelmoJobs
# both, wherever the prefix is; the installed programs start.
if(NOT failure)
  execute_process(COMMAND ldd "${prefix}/${LIBDIR}/libVelmo.so" OUTPUT_VARIABLE linked RESULT_VARIABLE result)
  if(NOT linked MATCHES "libCommVelmo.so => ${prefix}/${LIBDIR}/libCommVelmo.so")
    set(failure "installed libVelmo does not find the installed libCommVelmo:\n${linked}")
  endif()
endif()
if(NOT failure)
  execute_process(COMMAND ldd "${prefix}/${LIBDIR}/libVelmoJobs.so" OUTPUT_VARIABLE linked RESULT_VARIABLE result)
  if(NOT linked MATCHES "libVelmo.so => ${prefix}/${LIBDIR}/libVelmo.so" OR
     NOT linked MATCHES "libCommVelmo.so => ${prefix}/${LIBDIR}/libCommVelmo.so")
    set(failure "installed libVelmoJobs does not find the installed libraries:\n${linked}")
  endif()
endif()
run("installed velmo" COMMAND "${prefix}/${BINDIR}/velmo" vars)
run("installed velmo-sim" COMMAND "${prefix}/${BINDIR}/velmo-sim" --help)

set(configure_args -S "${CONSUMER_DIR}" -B "${work}/consumer" -G "${GENERATOR}"
  "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}" "-DVELMO_VERSION=${VERSION}")
if(MODE STREQUAL "pkg-config")
  run("consumer configure" COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig"
      ${CMAKE_COMMAND} ${configure_args} -DUSE_PKG_CONFIG=ON)
else()
  run("consumer configure" COMMAND ${CMAKE_COMMAND} ${configure_args} "-DCMAKE_PREFIX_PATH=${prefix}")
endif()
run("consumer build" COMMAND ${CMAKE_COMMAND} --build "${work}/consumer")
run("consumer run" COMMAND "${work}/consumer/consumer")
if(NOT failure)
  foreach(line IN ITEMS "variables 159" "message Sending wrong data to FPGA" "version ${PRODUCT_VERSION}"
                        "jobs 1 -1 job failed: status -1: Not a set")
    string(FIND "\n${out}" "\n${line}" at)
    if(at EQUAL -1)
      string(APPEND failure "consumer output lacks \"${line}\":\n${out}\n")
    endif()
  endforeach()
  message(STATUS "consumer (${MODE}):\n${out}")
endif()

file(REMOVE_RECURSE "${work}")
if(failure)
  message(FATAL_ERROR "${failure}")
endif()
