# Helpers shared by every folder of the project.

# aldane_library(NAME [DEPS lib...] [SOURCES extra...])
# One static library from every .cpp file of the calling folder.
function(aldane_library name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# aldane_test(NAME [DEPS lib...] [LABELS label...] [SOURCES ...])
# One GoogleTest executable, its cases discovered by ctest. Tests run headless. Their time limit
# is the test preset's (CMakePresets.json: longer for the sanitizer builds, which run several
# times slower): a limit set on each test would override it.
function(aldane_test name)
  cmake_parse_arguments(A "" "" "DEPS;LABELS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # List-valued properties do not survive gtest_discover_tests' own PROPERTIES: a file that ctest
  # reads after the discovered tests sets them on each test.
  set(labels unit ${A_LABELS})
  set(environment SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALDANE_DATA_DIR=${ALDANE_DATA_DIR}
      ALDANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin ALDANE_SOURCE_DIR=${CMAKE_SOURCE_DIR})
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS [==[${labels}]==] ENVIRONMENT [==[${environment}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# aldane_bench(NAME SOURCES ... DEPS ...)
function(aldane_bench name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# aldane_fuzz(NAME SOURCES ... DEPS ... [SEEDS dir | DATATOOL_SEEDS kind])
# With the fuzz preset a libFuzzer program; otherwise the same entry driven by a small
# main that runs each file given on the command line, so that every target keeps building
# and its seeds run as a test. DATATOOL_SEEDS writes the seeds at build time with
# "datatool fuzz-seeds kind DIR", from the project's own writers.
function(aldane_fuzz name)
  cmake_parse_arguments(A "" "SEEDS;DATATOOL_SEEDS" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_DATATOOL_SEEDS)
    set(A_SEEDS ${CMAKE_CURRENT_BINARY_DIR}/seeds)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/seeds.stamp
      COMMAND datatool fuzz-seeds ${A_DATATOOL_SEEDS} ${A_SEEDS}
      COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/seeds.stamp
      DEPENDS datatool
      VERBATIM)
    add_custom_target(${name}_seeds ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/seeds.stamp)
    add_dependencies(${name} ${name}_seeds)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(ALDANE_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/driver.cpp)
    if(ALDANE_TESTS AND A_SEEDS)
      add_test(NAME fuzz-seeds-${name} COMMAND ${name} ${A_SEEDS})
      set_tests_properties(fuzz-seeds-${name} PROPERTIES LABELS "fuzz;unit")
    endif()
  endif()
endfunction()
