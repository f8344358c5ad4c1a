# The tests run with TMPDIR set to a folder of the build tree. temp_folder_prepare
# empties it before them; temp_folder_check, after them, fails naming whatever a
# test left there (kept for a look until the next run).
set(VELMO_TEST_TMPDIR ${CMAKE_BINARY_DIR}/test-tmp)
set(VELMO_TEST_TMPDIR_ENV "TMPDIR=${VELMO_TEST_TMPDIR}")
set(velmo_temp_folder_script ${CMAKE_CURRENT_LIST_DIR}/check_temp_folder.cmake)

foreach(action IN ITEMS prepare check)
  add_test(NAME temp_folder_${action}
    COMMAND ${CMAKE_COMMAND} -DACTION=${action} "-DFOLDER=${VELMO_TEST_TMPDIR}" -P ${velmo_temp_folder_script})
endforeach()
set_tests_properties(temp_folder_prepare PROPERTIES FIXTURES_SETUP velmo_temp_folder)
set_tests_properties(temp_folder_check PROPERTIES FIXTURES_CLEANUP velmo_temp_folder)

# The properties that give a test that folder.
set(VELMO_TEST_TMPDIR_PROPERTIES ENVIRONMENT "${VELMO_TEST_TMPDIR_ENV}" FIXTURES_REQUIRED velmo_temp_folder)

# velmo_use_test_temp_folder(): gives the folder to every test added so far in
# the current directory.
function(velmo_use_test_temp_folder)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests temp_folder_prepare temp_folder_check)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${VELMO_TEST_TMPDIR_ENV}")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED velmo_temp_folder)
  endforeach()
endfunction()
