# Run after a test executable is linked: lists its tests and writes one CTest
# entry per test suite, so that a suite's tests share one process.
# Inputs: TEST_EXECUTABLE, TEST_EMULATOR (its items joined by "|"), CTEST_FILE, TIMEOUT.
string(REPLACE "|" ";" emulator "${TEST_EMULATOR}")
execute_process(
  COMMAND ${emulator} ${TEST_EXECUTABLE} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT ${TIMEOUT})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()
set(command "")
foreach(item IN LISTS emulator ITEMS ${TEST_EXECUTABLE})
  string(APPEND command " [==[${item}]==]")
endforeach()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with a dot; typed and
  # parameterised suites add a comment after it.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script "add_test([==[${suite}]==]${command} [==[--gtest_filter=${suite}.*]==])\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
