# cmake -DTEST_EXECUTABLE=exe -DCTEST_FILE=file -DTEST_ENVIRONMENT=VAR=value
#       [-DTEST_LAUNCHER=program] -P GTestSuites.cmake
# Registers one ctest entry per GoogleTest suite. A test program under the
# sanitizers needs a noticeable time to start, so one process per suite (not
# per test) keeps the run short while a failure still names its suite.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}")
endif()

# Suite lines start in the first column and end with '.' (typed suites add a
# comment). Matched on the whole text: test lines may hold brackets, which would
# keep a CMake list from splitting.
string(REGEX MATCHALL "\n[A-Za-z0-9_/]+\\." suite_lines "\n${listing}")
set(content "")
set(launcher "")
if(TEST_LAUNCHER)
  set(launcher "\"${TEST_LAUNCHER}\" ")
endif()
foreach(suite_line IN LISTS suite_lines)
  string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${suite_line}")
  string(APPEND content
    "add_test([==[${suite}]==] ${launcher}\"${TEST_EXECUTABLE}\" [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
