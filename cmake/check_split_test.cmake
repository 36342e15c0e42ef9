cmake_minimum_required(VERSION 3.25)
# Run by ctest: every test function of SUITE is among the cases a split suite's
# entries run, listed a line each in the file CASES; and of a function split by
# rows (FUNCTION:ROW), so is every row, since only a function named whole runs
# all its rows.
file(STRINGS "${CASES}" cases)
set(whole)
set(byRow)
foreach(case IN LISTS cases)
  if(case MATCHES "^([^:]+):")
    list(APPEND byRow "${CMAKE_MATCH_1}")
  else()
    list(APPEND whole "${case}")
  endif()
endforeach()

execute_process(COMMAND "${SUITE}" -functions OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SUITE} -functions failed (${status})")
endif()
string(REGEX MATCHALL "[A-Za-z0-9_]+\\(\\)" functions "${listed}")
set(missing)
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  if(NOT function IN_LIST whole AND NOT function IN_LIST byRow)
    list(APPEND missing "${function}")
  endif()
endforeach()

# A line a row, "CLASS FUNCTION ROW", or "CLASS FUNCTION" for a function without
# rows. Asked only of a suite split by rows: QtTest makes the rows without
# running initTestCase, which some suites' rows need.
if(byRow)
  execute_process(COMMAND "${SUITE}" -datatags OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SUITE} -datatags failed (${status})")
  endif()
  string(REGEX MATCHALL "[^\n]+" rows "${listed}")
  foreach(row IN LISTS rows)
    if(row MATCHES "^[^ ]+ ([^ ]+) (.+)$")
      set(function "${CMAKE_MATCH_1}")
      set(case "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
      if(function IN_LIST byRow AND NOT function IN_LIST whole AND NOT case IN_LIST cases)
        list(APPEND missing "${case}")
      endif()
    endif()
  endforeach()
endif()

if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "test functions and rows no ctest entry runs:\n  ${missing}")
endif()
