# Tests of the Windows cross build, run under Wine.
#
# GoogleTest is built from the distribution's sources with the cross
# compiler. Every test program is one ctest test run by the cross-compiling
# emulator (wine64) in a fresh Wine prefix under the build tree: the fixture
# velmo_wine creates it headless before the first test and shuts its
# wineserver down after the last. The fixture also joins the Wine ports COM5
# and COM6 by a null-modem bridge of two pseudo-terminals, for the serial
# port tests of the Windows backend, and, when a native build of the virtual
# drive program is at hand (VELMO_NATIVE_SIM_TOOL), maps COM3 to the
# pseudo-terminal of a virtual drive it starts. Unless told where one is, the
# build makes that native program itself, in native-sim/ with the host's
# compiler.

if(NOT TARGET GTest::gtest)
  set(VELMO_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest sources for the cross build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VELMO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

find_program(VELMO_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VELMO_WINESERVER NAMES wineserver)
find_program(VELMO_PYTHON NAMES python3)

set(VELMO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(VELMO_WINE_COM_PAIR "5,6")
set(VELMO_WINE_DRIVE_COM 3)
set(VELMO_NATIVE_SIM_TOOL "" CACHE FILEPATH
    "Native velmo-sim program serving the virtual drive to the Wine tests (empty: built in native-sim/)")
if(VELMO_NATIVE_SIM_TOOL)
  set(velmo_native_sim ${VELMO_NATIVE_SIM_TOOL})
else()
  include(ExternalProject)
  set(native_dir ${CMAKE_BINARY_DIR}/native-sim)
  set(velmo_native_sim ${native_dir}/sim/velmo-sim)
  # A native configure of this source tree that builds nothing but velmo-sim.
  ExternalProject_Add(velmo_native_sim
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${native_dir}
    PREFIX ${native_dir}/external
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${native_dir} --target velmo-sim
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${velmo_native_sim}
    INSTALL_COMMAND "")
endif()
set(VELMO_WINE_TEST_ENV
  "WINEPREFIX=${VELMO_WINE_PREFIX}"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml="
  "DISPLAY="
  "WINEPATH=Z:${CMAKE_BINARY_DIR}/lib"
  "VELMO_WINE_COM_PAIR=${VELMO_WINE_COM_PAIR}"
  "VELMO_WINE_DRIVE_COM=${VELMO_WINE_DRIVE_COM}")

set(wine_prefix_script ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh)
add_test(NAME wine_prefix_setup
  COMMAND sh ${wine_prefix_script} setup ${VELMO_WINE_PREFIX} ${CMAKE_CROSSCOMPILING_EMULATOR}
          ${VELMO_WINESERVER} ${VELMO_PYTHON} ${VELMO_WINE_COM_PAIR} ${velmo_native_sim} ${VELMO_WINE_DRIVE_COM})
add_test(NAME wine_prefix_cleanup
  COMMAND sh ${wine_prefix_script} cleanup ${VELMO_WINE_PREFIX} ${CMAKE_CROSSCOMPILING_EMULATOR}
          ${VELMO_WINESERVER})
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP velmo_wine TIMEOUT 300)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP velmo_wine TIMEOUT 60)

# velmo_cross_test(target): runs the test program as one test in the prefix.
function(velmo_cross_test target)
  if(WIN32)
    include(${PROJECT_SOURCE_DIR}/cmake/WindowsBinaries.cmake)
    velmo_version_resource(${target} "Tests")
  endif()
  set(arguments)
  if(target STREQUAL "test_velmo_programming")
    # Under Wine each streamed byte's exchange goes through the wineserver
    # (the priority boost around it), so a whole programming file takes
    # minutes. One whole ISC transfer runs here; the other whole-file
    # cases are the same platform-independent sequences the native run covers.
    set(arguments "--gtest_filter=-ProgrammingTest.I00ProgramSwitchesSpiAroundTheTransfer:ProgrammingTest.I00VersionFromTheFileName:ProgrammingTest.EngineAnswers:ProgrammingTest.VerifyOfAnotherImageFails")
  endif()
  add_test(NAME ${target} COMMAND ${target} ${arguments})
  set_tests_properties(${target} PROPERTIES
    FIXTURES_REQUIRED velmo_wine
    ENVIRONMENT "${VELMO_WINE_TEST_ENV}"
    RESOURCE_LOCK velmo_wine_drive_com  # one virtual drive behind the COM port
    TIMEOUT 1800)
endfunction()

# Each DLL exports exactly the functions its header declares, undecorated.
foreach(lib IN ITEMS Velmo CommVelmo VelmoJobs)
  string(TOLOWER "${lib}" header)
  string(TOUPPER "${lib}_API" macro)
  if(lib STREQUAL "VelmoJobs")
    set(header velmo_jobs)
    set(macro VELMO_JOBS_API)
  endif()
  add_test(NAME dll_exports_${lib}
    COMMAND ${CMAKE_COMMAND} "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DLIBRARY=$<TARGET_FILE:${lib}>"
            "-DHEADER=${PROJECT_SOURCE_DIR}/include/${header}.h" -DMACRO=${macro}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckDllExports.cmake)
endforeach()
