# vn_add_suite_tests(TARGET LABEL TIMEOUT): one ctest entry per GoogleTest suite of TARGET,
# named "<target without _tests>/<Suite>" and running --gtest_filter=<Suite>.*.
# A process per suite rather than per case: starting a sanitized test program and checking it
# for leaks at exit costs more than most cases, and cases of one suite share their fixtures'
# code anyway. The suites are listed when ctest starts (the program is asked with
# --gtest_list_tests), so a new suite needs no reconfiguration.
set(VN_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListSuites.cmake)

function(vn_add_suite_tests target label timeout)
  set(program "${ARGV3}")
  string(REGEX REPLACE "_tests$" "" prefix ${target})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(include_file "${base}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(VN_TEST_EXE [==[$<TARGET_FILE:${target}>]==])
set(VN_TEST_PREFIX [==[${prefix}]==])
set(VN_TEST_LABEL [==[${label}]==])
set(VN_TEST_TIMEOUT [==[${timeout}]==])
set(VN_TEST_PROGRAM [==[${program}]==])
set(VN_TEST_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VN_TEST_LIST [==[${base}_suites.cmake]==])
include([==[${VN_SUITE_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
