# Read by CTest (TEST_INCLUDE_FILES of tests/), not by CMake: a failing test
# planted into whatever CTest run sees FROSTEL_PLANTED_FAILURE=1, beside one
# that passes, so that tests/harness/planted_failures.sh can show that a
# failure in any step fails scripts/test.sh. Nothing here exists otherwise.
if("$ENV{FROSTEL_PLANTED_FAILURE}" STREQUAL "1")
  add_test(planted_pass "/bin/sh" "-c" "exit 0")
  add_test(planted_failure "/bin/sh" "-c" "echo 'planted failure'; exit 1")
  add_test(planted_packaging_pass "/bin/sh" "-c" "exit 0")
  add_test(planted_packaging_failure "/bin/sh" "-c" "echo 'planted failure'; exit 1")
  set_tests_properties(planted_packaging_pass planted_packaging_failure PROPERTIES LABELS packaging)
endif()
