# Run by ctest (see SuiteTests.cmake): lists the suites of VN_TEST_EXE, caching the list in
# VN_TEST_LIST until the program (or this script) changes, and adds one test per suite.
if(NOT EXISTS "${VN_TEST_EXE}")
  add_test("${VN_TEST_PREFIX}/NOT_BUILT" "${VN_TEST_EXE}")
  return()
endif()
# Several ctest runs may start together after a build: one lists the program while the others
# wait on the lock, then find the list fresh. Each writes under a name of its own and renames it
# whole over the list, so a run never reads, nor renames, a list another is still writing.
macro(vn_list_is_stale out)
  set(${out} FALSE)
  if(NOT EXISTS "${VN_TEST_LIST}" OR "${VN_TEST_EXE}" IS_NEWER_THAN "${VN_TEST_LIST}"
     OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VN_TEST_LIST}")
    set(${out} TRUE)
  endif()
endmacro()
unset(locked)
vn_list_is_stale(stale)
if(stale)
  file(LOCK "${VN_TEST_LIST}.lock" GUARD PROCESS TIMEOUT 180 RESULT_VARIABLE locked)
  vn_list_is_stale(stale)
endif()
if(stale)
  string(RANDOM LENGTH 12 nonce)
  string(TIMESTAMP now "%s%f")
  set(tmp "${VN_TEST_LIST}.${now}.${nonce}.tmp")
  execute_process(COMMAND "${VN_TEST_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${VN_TEST_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    # A program that cannot list its tests fails as one test that shows why.
    file(WRITE "${tmp}"
      "add_test([==[${VN_TEST_PREFIX}/LIST_FAILED]==] [==[${VN_TEST_EXE}]==] --gtest_list_tests)\n")
  else()
    set(content "")
    # Suites that bind the local link's fixed port (the menus host and search on it): ctest -j
    # never runs two of them at once.
    set(fixed_port_suites LevelMatchInApplication SampleMultiplayerMenusMesa)
    # Suites that must run with no other beside them (none now: the program suites steer by
    # what their windows show, on two loaded cores too).
    set(serial_suites)
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.", maybe followed by
      # a comment); case lines are indented.
      if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
        set(name "${VN_TEST_PREFIX}/${suite}")
        string(APPEND content
          "add_test([==[${name}]==] [==[${VN_TEST_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${VN_TEST_LABEL}]==] "
          "TIMEOUT ${VN_TEST_TIMEOUT} WORKING_DIRECTORY [==[${VN_TEST_DIR}]==])\n")
        list(FIND fixed_port_suites "${suite}" fixed_port)
        if(NOT fixed_port EQUAL -1)
          string(APPEND content
            "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK link_fixed_port)\n")
        endif()
        # A program suite runs two programs and an X server, whose software renderer takes a
        # thread per core: with a resource spec (scripts/test.sh gives one) ctest runs only as
        # many at once as it has "displays".
        if(VN_TEST_PROGRAM)
          string(APPEND content
            "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_GROUPS displays:1)\n")
        endif()
        list(FIND serial_suites "${suite}" serial)
        if(NOT serial EQUAL -1)
          string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES RUN_SERIAL TRUE)\n")
        endif()
      endif()
    endforeach()
    file(WRITE "${tmp}" "${content}")
  endif()
  file(RENAME "${tmp}" "${VN_TEST_LIST}")
endif()
if(DEFINED locked AND locked EQUAL 0)
  file(LOCK "${VN_TEST_LIST}.lock" RELEASE)
endif()
include("${VN_TEST_LIST}")
