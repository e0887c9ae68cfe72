# cmake -P script, run after a GoogleTest binary links (gtest_add_suites):
# lists its suites and writes CTEST_FILE with one add_test per suite.
# In: TEST_EXECUTABLE, TEST_LAUNCHER (a list, may be empty), WORKING_DIR,
# XML_DIR (may be empty), CTEST_FILE, LIST_TIMEOUT.
execute_process(
  COMMAND ${TEST_LAUNCHER} "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT ${LIST_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${rc}):\n${listing}\n${errors}")
endif()

# Suite lines start in the first column and end with "." (a typed suite adds
# "  # TypeParam = ..."); test lines are indented.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# Each suite's count of test cases is its cost: with several jobs ctest starts
# the larger suites first, so that none of them is left running alone at the end.
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.(  #.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(suite AND line MATCHES "^  [^ ]")
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()

set(launcher "")
foreach(arg IN LISTS TEST_LAUNCHER)
  string(APPEND launcher " [==[${arg}]==]")
endforeach()
set(out "# Written by GTestSuitesList.cmake from ${TEST_EXECUTABLE} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  set(args "[==[--gtest_filter=${suite}.*]==]")
  if(XML_DIR)
    string(REPLACE "/" "_" file "${suite}")
    string(APPEND args " [==[--gtest_output=xml:${XML_DIR}/${file}.xml]==]")
  endif()
  string(APPEND out
    "add_test([==[${suite}.*]==]${launcher} [==[${TEST_EXECUTABLE}]==] ${args})\n"
    "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " COST ${cases_${suite}})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${out}")
