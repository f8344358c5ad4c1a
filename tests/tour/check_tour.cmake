# Runs tools/tour.sh from a working folder of its own, naming the build tree by
# a relative path as build.sh does, and checks that the tour runs to its end:
# exit 0 and, last, the diff after the restore with "(no differences)".
#   cmake -DBASH=... -DTOUR=tools/tour.sh -DBUILD=<build tree> -DWORK=<folder> -P check_tour.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(RELATIVE_PATH build "${WORK}" "${BUILD}")
# The tour's own folder lies where that relative path names nothing.
file(MAKE_DIRECTORY "${WORK}/tmp")
set(ENV{TMPDIR} "${WORK}/tmp")
# The tour's changes are journaled: into its folder, not the user's state folder.
set(ENV{XDG_STATE_HOME} "${WORK}/state")
execute_process(COMMAND "${BASH}" "${TOUR}" "${build}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 120)
file(REMOVE_RECURSE "${WORK}")
string(REGEX REPLACE "\n+$" "" out "${out}")
string(REGEX MATCH "[^\n]*\n[^\n]*$" tail "${out}")
set(expected "$ velmo --port 5 diff drive.txt\n(no differences)")
if(NOT rc EQUAL 0 OR NOT tail STREQUAL expected)
  message(FATAL_ERROR "tour from ${WORK} with '${build}' exited ${rc}\n"
    "last lines:\n${tail}\nexpected:\n${expected}\nstderr:\n${err}")
endif()
