# Read by CTest (a test include file written by mer_test_suites in
# cmake/MerTarget.cmake): lists the tests of one GoogleTest program and adds
# one CTest test per test suite, each run in a process of its own. Starting a
# process costs far more than most tests (under the sanitizers a third of a
# second), so a suite shares one; suites stay apart from each other.
# With MER_SUITES_PER_TEST=N (N > 1) in the environment of ctest, N suites
# of a program in a row share one process, a test named
# "<program>[<first suite>+<more>]" that runs them with one filter. A suite
# that fails only after another one in the same process fails the group: an
# order-dependent fault is a fault. CI runs so (tools/ci-times.sh), which
# saves most of the starts.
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
    set(_per 1)
    if("$ENV{MER_SUITES_PER_TEST}" MATCHES "^[1-9][0-9]*$")
      set(_per "$ENV{MER_SUITES_PER_TEST}")
    endif()
    string(REPLACE "\n" ";" _lines "${_out}")
    set(_suites)
    foreach(_line IN LISTS _lines)
      # A suite's line starts at the margin: "Suite." or "Suite/0.  # TypeParam = ..."
      if(_line MATCHES "^([^ #][^ ]*)\\.")
        list(APPEND _suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    list(LENGTH _suites _count)
    set(_at 0)
    while(_at LESS _count)
      math(EXPR _end "${_at} + ${_per}")
      if(_end GREATER _count)
        set(_end ${_count})
      endif()
      list(GET _suites ${_at} _first)
      math(EXPR _more "${_end} - ${_at} - 1")
      if(_per EQUAL 1)
        set(_name "${_first}.*")
        add_test("${_name}" "${_exe}" "--gtest_filter=${_first}.*")
      else()
        set(_name "${_label}[${_first}+${_more}]")
        math(EXPR _last "${_end} - 1")
        set(_filter)
        foreach(_i RANGE ${_at} ${_last})
          list(GET _suites ${_i} _suite)
          if(_filter)
            string(APPEND _filter ":")
          endif()
          string(APPEND _filter "${_suite}.*")
        endforeach()
        add_test("${_name}" "${_exe}" "--gtest_filter=${_filter}")
      endif()
      # A suite whose every test skipped itself reads as skipped: the test
      # program then ends with 77 (a failed test never does).
      set_tests_properties("${_name}" PROPERTIES ENVIRONMENT "${_env}" LABELS "${_label}"
        WORKING_DIRECTORY "${_dir}" SKIP_RETURN_CODE 77)
      set(_at ${_end})
    endwhile()
  endif()
endif()
