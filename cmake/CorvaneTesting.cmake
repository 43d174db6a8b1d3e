# Test helpers: one CTest label per area, GoogleTest discovered per case.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# corvane_gtest(NAME LABEL SOURCES... LIBS ...)
function(corvane_gtest name label)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${label} TIMEOUT 300
    ENVIRONMENT "CORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    DISCOVERY_TIMEOUT 60)
endfunction()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
