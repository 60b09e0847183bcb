# Common compile settings and helpers for the suite's libraries, programs and tests.

add_library(ravo_warnings INTERFACE)
target_compile_options(ravo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wno-missing-field-initializers>)

# ravo_library(name SOURCES ... LIBS ...): a static library of the suite.
function(ravo_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/platform)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ravo_warnings)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# ravo_program(NAME SOURCES ... LIBS ...): an executable of the program folder.
function(ravo_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ravo_warnings)
  set_target_properties(${name} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()

# ravo_test(name SOURCES ... LIBS ...): a GoogleTest executable run by CTest.
# Window tests run offscreen. Every test program runs with temporary and runtime folders
# of its own (tests/support/PrivateFolders.cpp).
function(ravo_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/PrivateFolders.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/platform)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock ravo_warnings)
  target_compile_definitions(${name} PRIVATE
    RAVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RAVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(NOT "${PROJECT_SOURCE_DIR}/cmake/TestEnvironment.cmake" IN_LIST includes)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${PROJECT_SOURCE_DIR}/cmake/TestEnvironment.cmake)
  endif()
  # Cases of parameterised tests keep the names their generators give (not their values).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 120)
endfunction()

# ravo_test_under_locale(name [FILTER pattern]): runs the test program `name` once more as a whole
# under a comma-decimal locale taken from the environment, as the suite's programs take it.
# CTest reports it as skipped when that locale is not installed (the program exits with 77).
function(ravo_test_under_locale name)
  cmake_parse_arguments(A "" "FILTER" "" ${ARGN})
  set(args)
  if(A_FILTER)
    set(args --gtest_filter=${A_FILTER})
  endif()
  add_test(NAME ${name}.under_comma_decimal_locale COMMAND ${name} ${args})
  set_tests_properties(${name}.under_comma_decimal_locale PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8;RAVO_TEST_LOCALE=de_DE.UTF-8"
    SKIP_RETURN_CODE 77 TIMEOUT 120)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(ravo_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Like ravo_add_subdirs, leaving out the named subfolders.
function(ravo_add_subdirs_except)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(NOT child IN_LIST ARGN AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
