# cmake -DACTION=prepare|check -DFOLDER=DIR -P check_temp_folder.cmake
#   prepare: DIR exists and is empty.
#   check:   fails when DIR holds anything, naming it.
if(ACTION STREQUAL "prepare")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(ACTION STREQUAL "check")
  file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
  file(GLOB hidden LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/.*")
  list(APPEND left ${hidden})
  list(REMOVE_ITEM left . ..)
  if(left)
    list(SORT left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "The tests left these in their temporary folder ${FOLDER}:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "ACTION must be prepare or check")
endif()
