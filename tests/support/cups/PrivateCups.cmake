# aldane_printing_test(NAME DEPS lib... [LABELS label...])
# One GoogleTest program run as one test that needs the private CUPS daemon of the
# "aldane_cups" fixture (tests/support/cups/CMakeLists.txt): it finds the daemon's folder
# through the file that ALDANE_CUPS_STATE names (tests/support/PrivateCups.h). The programs
# share its queue and its capture folder, so they run one at a time.
function(aldane_printing_test name)
  cmake_parse_arguments(A "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "unit;printing;${A_LABELS}"
    FIXTURES_REQUIRED aldane_cups
    RESOURCE_LOCK aldane_cups_queue
    TIMEOUT 300
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALDANE_DATA_DIR=${ALDANE_DATA_DIR};ALDANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ALDANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};ALDANE_CUPS_STATE=${CMAKE_BINARY_DIR}/private-cups.state")
endfunction()
