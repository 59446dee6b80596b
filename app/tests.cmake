# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of zoriven.exe itself, the file as built: its image (format, resources, imports) and the
# running program (start-up, window, closing). Both read or start the real program, whose path
# they get at compile time.
add_executable(pe_check_tests pe_check_test.cpp)
add_executable(program_tests Project1_test.cpp)
foreach(_test pe_check_tests program_tests)
  add_dependencies(${_test} zoriven)
  target_compile_definitions(${_test} PRIVATE ZORIVEN_EXE="$<TARGET_FILE:zoriven>")
  target_link_libraries(${_test} PRIVATE zoriven_testing zoriven_warnings GTest::gtest_main)
endforeach()

gtest_discover_tests(pe_check_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
# The program's windows share the virtual desktop and its keyboard focus: one at a time.
gtest_discover_tests(program_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The Windows zip that cpack makes: the two programs, the licence and the README.
add_test(NAME windows_zip
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/test-zip.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
