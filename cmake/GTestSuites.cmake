# cmake -DTEST_EXECUTABLE=exe -DCTEST_FILE=file -DTEST_ENVIRONMENT=VAR=value
#       [-DTEST_LAUNCHER=program] -P GTestSuites.cmake
# Registers ctest entries of whole GoogleTest suites. A test program under the
# sanitizers needs a noticeable time to start, so one process per few suites
# (not per test) keeps the run short while a failure still names its suite.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}")
endif()

# Suite lines start in the first column and end with '.' (typed suites add a
# comment); test lines are indented. Only the names are matched: the comments
# of parameterised tests may hold brackets, which keep a CMake list from
# splitting.
# Neighbouring suites share one process until it has 40 tests: a start of the
# sanitizer build's core test program alone costs 0.4 CPU seconds, and most of
# its 220 suites run in less.
set(tests_per_group 40)
string(REGEX MATCHALL "\n[A-Za-z0-9_/]+\\.|\n  [A-Za-z0-9_/]+" lines "\n${listing}")
set(content "")
set(launcher "")
if(TEST_LAUNCHER)
  set(launcher "\"${TEST_LAUNCHER}\" ")
endif()
set(group "")
set(group_tests 0)
function(tavrin_flush_group)
  if(NOT group)
    return()
  endif()
  list(GET group 0 first)
  list(GET group -1 last)
  set(name "${first}")
  if(NOT first STREQUAL last)
    set(name "${first}..${last}")
  endif()
  list(TRANSFORM group APPEND ".*")
  string(JOIN ":" filter ${group})
  string(APPEND content
    "add_test([==[${name}]==] ${launcher}\"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()
foreach(line IN LISTS lines)
  if(line MATCHES "^\n  ")
    math(EXPR group_tests "${group_tests} + 1")
    continue()
  endif()
  if(group_tests GREATER_EQUAL tests_per_group)
    tavrin_flush_group()
    set(group "")
    set(group_tests 0)
  endif()
  string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${line}")
  list(APPEND group "${suite}")
endforeach()
tavrin_flush_group()
file(WRITE "${CTEST_FILE}" "${content}")
