# cmake -P script, run after a GoogleTest binary links (gtest_add_suites):
# lists its suites and writes CTEST_FILE with one add_test per suite.
# In: TEST_EXECUTABLE, TEST_LAUNCHER (a list, may be empty), WORKING_DIR,
# XML_DIR (may be empty), CTEST_FILE, LIST_TIMEOUT, NUMBER_BASE and
# COST_PER_CASE (both may be empty), MAX_CASES (may be empty: no bound) and
# SUITE_MAX_CASES ("<Suite>=<n>" items joined by ",", may be empty).
if(NOT NUMBER_BASE)
  set(NUMBER_BASE 0)
endif()
if(NOT COST_PER_CASE)
  set(COST_PER_CASE 1)
endif()
if(NOT MAX_CASES)
  set(MAX_CASES 0)
endif()
string(REPLACE "," ";" suite_bounds "${SUITE_MAX_CASES}")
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
    set(names_${suite} "")
    set(disabled_${suite} "")
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
    # A disabled case runs in no entry: it goes with the last part and takes no room.
    set(case "${CMAKE_MATCH_1}")
    if(case MATCHES "^DISABLED_")
      list(APPEND disabled_${suite} "${case}")
    else()
      list(APPEND names_${suite} "${case}")
    endif()
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()

set(out "# Written by GTestSuitesList.cmake from ${TEST_EXECUTABLE} --gtest_list_tests\n")
# A suite of more cases than its bound (MAX_CASES, or its own in
# SUITE_MAX_CASES) is cut into entries of at most that many, in the order
# listed, each named "<Suite>.*#<k>/<n>" and run with a filter naming its
# cases: ctest runs the parts side by side, and no part of a suite of slow
# cases comes near the time limit alone. The list is made anew after every
# link, so a new case always lands in some entry.
set(place 0)
foreach(suite IN LISTS suites)
  set(bound ${MAX_CASES})
  foreach(item IN LISTS suite_bounds)
    if(item MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
      set(bound ${CMAKE_MATCH_2})
    endif()
  endforeach()
  string(REPLACE "/" "_" file "${suite}")
  set(count ${cases_${suite}})
  list(LENGTH names_${suite} enabled)
  if(bound GREATER 0 AND enabled GREATER bound)
    # n parts of as near the same size as may be: the first `extra` parts one case more.
    math(EXPR parts "(${enabled} + ${bound} - 1) / ${bound}")
    math(EXPR base "${enabled} / ${parts}")
    math(EXPR extra "${enabled} % ${parts}")
  else()
    set(parts 1)
  endif()
  set(at 0)
  foreach(k RANGE 1 ${parts})
    if(parts EQUAL 1)
      set(name "${suite}.*")
      set(filter "${suite}.*")
      set(report "${file}")
      set(size ${count})
    else()
      set(name "${suite}.*#${k}/${parts}")
      set(report "${file}_${k}of${parts}")
      set(size ${base})
      if(k LESS_EQUAL extra)
        math(EXPR size "${size} + 1")
      endif()
      list(SUBLIST names_${suite} ${at} ${size} mine)
      math(EXPR at "${at} + ${size}")
      if(k EQUAL parts)
        list(APPEND mine ${disabled_${suite}})
      endif()
      list(TRANSFORM mine PREPEND "${suite}.")
      string(REPLACE ";" ":" filter "${mine}")
    endif()
    math(EXPR cost "${size} * ${COST_PER_CASE}")
    # Each entry its own number, the parts of a suite too.
    math(EXPR number "${NUMBER_BASE} + 4 * ${place}")
    math(EXPR place "${place} + 1")
    set(launcher "")
    foreach(arg IN LISTS TEST_LAUNCHER)
      string(REPLACE "@NUMBER@" "${number}" arg "${arg}")
      string(APPEND launcher " [==[${arg}]==]")
    endforeach()
    set(args "[==[--gtest_filter=${filter}]==]")
    if(XML_DIR)
      string(APPEND args " [==[--gtest_output=xml:${XML_DIR}/${report}.xml]==]")
    endif()
    string(APPEND out
      "add_test([==[${name}]==]${launcher} [==[${TEST_EXECUTABLE}]==] ${args})\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
      " COST ${cost})\n")
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${out}")
