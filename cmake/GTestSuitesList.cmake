# cmake -P script, run after a GoogleTest binary links (gtest_add_suites):
# lists its suites and writes CTEST_FILE with one add_test per suite.
# In: TEST_EXECUTABLE, TEST_LAUNCHER (a list, may be empty), WORKING_DIR,
# XML_DIR (may be empty), CTEST_FILE, LIST_TIMEOUT, NUMBER_BASE and
# COST_PER_CASE (both may be empty).
if(NOT NUMBER_BASE)
  set(NUMBER_BASE 0)
endif()
if(NOT COST_PER_CASE)
  set(COST_PER_CASE 1)
endif()
string(REPLACE "@NUMBER@" "${NUMBER_BASE}" list_launcher "${TEST_LAUNCHER}")
execute_process(
  COMMAND ${list_launcher} "${TEST_EXECUTABLE}" --gtest_list_tests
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
# Each suite's count of test cases (times COST_PER_CASE) is its cost: with
# several jobs ctest starts the larger suites first, so that none of them is
# left running alone at the end.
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

set(out "# Written by GTestSuitesList.cmake from ${TEST_EXECUTABLE} --gtest_list_tests\n")
set(place 0)
foreach(suite IN LISTS suites)
  math(EXPR number "${NUMBER_BASE} + 4 * ${place}")
  math(EXPR place "${place} + 1")
  math(EXPR cost "${cases_${suite}} * ${COST_PER_CASE}")
  set(launcher "")
  foreach(arg IN LISTS TEST_LAUNCHER)
    string(REPLACE "@NUMBER@" "${number}" arg "${arg}")
    string(APPEND launcher " [==[${arg}]==]")
  endforeach()
  set(args "[==[--gtest_filter=${suite}.*]==]")
  if(XML_DIR)
    string(REPLACE "/" "_" file "${suite}")
    string(APPEND args " [==[--gtest_output=xml:${XML_DIR}/${file}.xml]==]")
  endif()
  string(APPEND out
    "add_test([==[${suite}.*]==]${launcher} [==[${TEST_EXECUTABLE}]==] ${args})\n"
    "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " COST ${cost})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${out}")
