# gtest_add_suites(TARGET <target> [LAUNCHER <command...>] [XML_DIR <dir>] [LIST_TIMEOUT <s>]
#                  [NUMBER_BASE <n>] [COST_PER_CASE <c>] [MAX_CASES <n>]
#                  [SUITE_MAX_CASES <Suite>=<n>...])
#
# One ctest entry per test suite of a GoogleTest binary, named "<Suite>.*" and
# run as `<binary> --gtest_filter=<Suite>.*`: the binary starts once per suite
# rather than once per test case. The suites are listed after every link (the
# list is written next to the binary and read by ctest), so new tests need no
# new configure run. Each run names every test and its result in its output
# (kept in Testing/Temporary/LastTest.log, shown for failures with
# --output-on-failure) and writes a JUnit-style report to XML_DIR/<Suite>.xml.
# "@NUMBER@" in the launcher becomes a number of the suite's own: NUMBER_BASE
# plus four times its place in the list (the X display a suite starts its
# search at). An entry's COST, which ctest starts the costlier entries first
# by, is its count of cases times COST_PER_CASE (1 unless given).
# A suite of more than MAX_CASES cases (SUITE_MAX_CASES: a bound of the
# suite's own) is cut into entries of at most that many, named
# "<Suite>.*#<k>/<n>", each with a filter naming its cases and a report
# XML_DIR/<Suite>_<k>of<n>.xml: the parts of a suite of slow cases run side by
# side, none of them long enough to near the time limit.
function(gtest_add_suites)
  cmake_parse_arguments(ARG "" "TARGET;XML_DIR;LIST_TIMEOUT;NUMBER_BASE;COST_PER_CASE;MAX_CASES"
    "LAUNCHER;SUITE_MAX_CASES" ${ARGN})
  if(NOT ARG_LIST_TIMEOUT)
    set(ARG_LIST_TIMEOUT 120)
  endif()
  if(NOT ARG_NUMBER_BASE)
    set(ARG_NUMBER_BASE 0)
  endif()
  if(NOT ARG_COST_PER_CASE)
    set(ARG_COST_PER_CASE 1)
  endif()
  if(NOT ARG_MAX_CASES)
    set(ARG_MAX_CASES 0)
  endif()
  # One argument through the command line: the items joined by ",".
  string(REPLACE ";" "," suite_max_cases "${ARG_SUITE_MAX_CASES}")
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_suites_include.cmake")
  add_custom_command(TARGET ${ARG_TARGET} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}"
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${ARG_TARGET}>"
      -D "TEST_LAUNCHER=${ARG_LAUNCHER}"
      -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "XML_DIR=${ARG_XML_DIR}"
      -D "CTEST_FILE=${ctest_file}"
      -D "LIST_TIMEOUT=${ARG_LIST_TIMEOUT}"
      -D "NUMBER_BASE=${ARG_NUMBER_BASE}"
      -D "COST_PER_CASE=${ARG_COST_PER_CASE}"
      -D "MAX_CASES=${ARG_MAX_CASES}"
      -D "SUITE_MAX_CASES=${suite_max_cases}"
      -P "${CMAKE_SOURCE_DIR}/cmake/GTestSuitesList.cmake"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${ARG_TARGET}_NOT_BUILT ${ARG_TARGET}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
