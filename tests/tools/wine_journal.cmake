# The change journal under Wine: a change made by velmo.exe --sim is recorded
# in the journal folder and read back by a later run's history, newest first.
# Run by ctest with -DEMULATOR=wine64 -DTOOL=velmo.exe -DWORK=folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Each step: the arguments, separated by spaces, then | and a regular
# expression the output must match.
set(steps
  "--sim --journal changes set KVP 0.08|KVP = 0.08 Arms/rad/sec"
  "--sim --journal changes set KVI 4.909|KVI = 4.909 Hz"
  "--journal changes history|Serial[^\n]*Command[^\n]*\n[^\n]*set +KVI +live[^\n]* Hz +done\n[^\n]*set +KVP +live +[0-9.]+ \\([0-9]+\\) +0.08 \\(68\\) +Arms/rad/sec +done\n"
  "--journal changes history --json KVP|\"name\": \"KVP\",\n +\"new\": \"0.08\",\n +\"newRaw\": \"68\"")
set(failures 0)
foreach(step IN LISTS steps)
  string(FIND "${step}" "|" bar)
  string(SUBSTRING "${step}" 0 ${bar} text)
  separate_arguments(args UNIX_COMMAND "${text}")
  math(EXPR rest "${bar} + 1")
  string(SUBSTRING "${step}" ${rest} -1 expected)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${args}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 120)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT result EQUAL 0 OR NOT out MATCHES "${expected}")
    message(SEND_ERROR "velmo.exe ${text}: exit ${result}\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "velmo.exe ${text}: ok")
  endif()
endforeach()
file(GLOB journals ${WORK}/changes/*.journal)
list(LENGTH journals count)
if(NOT count EQUAL 1)
  message(SEND_ERROR "expected one journal file in the folder, found: ${journals}")
  math(EXPR failures "${failures} + 1")
endif()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} journal step(s) failed under Wine")
endif()
