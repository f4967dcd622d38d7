# Read by CTest (a test include file written by mer_test_suites in
# cmake/MerTarget.cmake): lists the tests of one GoogleTest program and adds
# one CTest test per test suite, each run in a process of its own. Starting a
# process costs far more than most tests (under the sanitizers a third of a
# second), so a suite shares one; suites stay apart from each other.
#   _exe    the test program     _label  its label (the program's name)
#   _dir    working folder       _env    the tests' environment
if(NOT EXISTS "${_exe}")
  add_test("${_label}.NOT_BUILT" "${_exe}")
else()
  execute_process(COMMAND "${_exe}" --gtest_list_tests
    WORKING_DIRECTORY "${_dir}" OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    # Listing failed: one test that shows why.
    add_test("${_label}.LIST" "${_exe}" --gtest_list_tests)
    set_tests_properties("${_label}.LIST" PROPERTIES ENVIRONMENT "${_env}" LABELS "${_label}")
  else()
    string(REPLACE "\n" ";" _lines "${_out}")
    foreach(_line IN LISTS _lines)
      # A suite's line starts at the margin: "Suite." or "Suite/0.  # TypeParam = ..."
      if(_line MATCHES "^([^ #][^ ]*)\\.")
        set(_suite "${CMAKE_MATCH_1}")
        add_test("${_suite}.*" "${_exe}" "--gtest_filter=${_suite}.*")
        # A suite whose every test skipped itself reads as skipped: the test
        # program then ends with 77 (a failed test never does).
        set_tests_properties("${_suite}.*" PROPERTIES ENVIRONMENT "${_env}" LABELS "${_label}"
          WORKING_DIRECTORY "${_dir}" SKIP_RETURN_CODE 77)
      endif()
    endforeach()
  endif()
endif()
