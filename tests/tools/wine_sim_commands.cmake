# velmo.exe --sim under Wine: Windows has no pseudo-terminals, so the virtual
# drive runs inside the tool; every command of the table must work there.
# Run by ctest with -DEMULATOR=wine64 -DTOOL=velmo.exe -DWORK=folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Each case: the arguments after --sim, separated by spaces, then | and a
# regular expression the output must match.
set(cases
  "info|model: +28 \\(RM-60[^\n]*\nlogic version: +3\n"
  "get KVI ARF0 VBus|KVI = [0-9.]+ Hz\nARF0 = [0-9.]+ Hz\nVBus = [0-9.]+ Volts"
  "set KVI 4.909|KVI = 4.909 Hz"
  "model|28"
  "mode Velocity|control mode 1"
  "reg read 30|register 30 = 3 \\(0x03\\)"
  "eeprom read 255|cell 255: data"
  "enabled KVP VBus|KVP +disabled +static\nVBus +enabled +dynamic"
  "faults|no faults recorded"
  "sample VBus 3|VBus: mean [0-9.]+ Volts"
  "watch VBus --count 2 --every 10|time_s,VBus\n0[.0-9]*,[0-9.]+\n"
  "unit fpga read 30|register 30 = 3"
  "--sim-arg --feedback=gen1 motor show|DCYear +2024 +Years"
  "backup drive.txt|saved the user set of the drive's EEPROM to drive.txt"
  "restore drive.txt|restored the user set of drive.txt"
  "flash erase|flash erased"
  "flash config|the drive reloaded its FPGA from the flash"
  "version|CommVelmo and Velmo: ")
set(failures 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} text)
  separate_arguments(args UNIX_COMMAND "${text}")
  math(EXPR rest "${bar} + 1")
  string(SUBSTRING "${case}" ${rest} -1 expected)
  execute_process(COMMAND ${EMULATOR} ${TOOL} --sim ${args}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 120)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT result EQUAL 0 OR NOT out MATCHES "${expected}")
    message(SEND_ERROR "velmo.exe --sim ${text}: exit ${result}\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "velmo.exe --sim ${text}: ok")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} command(s) failed under Wine")
endif()
