# Common compile settings and helpers for the suite's libraries, programs and tests.

# Debug information: on by default (RelWithDebInfo). The CI build turns it off with
# -DRAVO_DEBUG_INFO=OFF (scripts/test.sh): compiling and linking then take about a third less
# time, and the optimisation, and so the programs, the tests and the benchmarks, stay the same.
option(RAVO_DEBUG_INFO "Compile with debug information" ON)
if(NOT RAVO_DEBUG_INFO)
  add_compile_options(-g0)
endif()

# Linker: lld where it is installed (scripts/deps.sh installs it); it links the suite's many
# test programs in a fraction of the default linker's time. -DRAVO_LLD=OFF keeps the default.
option(RAVO_LLD "Link with lld when it is installed" ON)
if(RAVO_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld RAVO_HAVE_LLD)
  if(RAVO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
    # GCC gives an empty cold part of a function (-freorder-blocks-and-partition, on from -O2)
    # a zero-length unwind entry, which lld before release 22 keeps in .eh_frame_hdr; there it
    # can hide the entry of the function placed at the same address, and an exception thrown
    # through that function aborts the program instead of reaching its handler. Without the
    # hot/cold split no such entry is made.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_compile_options(-fno-reorder-blocks-and-partition)
    endif()
  endif()
endif()

# Each function and variable in a section of its own, so that a program's link (--gc-sections,
# ravo_program) drops what the program never reaches: the other program's forms of a shared
# library, controls it does not use. Each vtable kept costs the dynamic loader a symbol lookup
# for every Qt function it names at every start, before the first window shows.
add_compile_options(-ffunction-sections -fdata-sections)

# Each test program's sources compile as one unit: the test and Qt headers are read once per
# program instead of once per file, which takes about 40 % off compiling a test program.
# A program whose files define the same helper names keeps separate units (SEPARATE_UNITS).
option(RAVO_UNITY_TESTS "Compile each test program's sources as one unit" ON)

add_library(ravo_warnings INTERFACE)
target_compile_options(ravo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wno-missing-field-initializers>)

# Each library's sources compile in units of up to eight files, for the same reason; a library
# whose files define the same helper names keeps separate units (SEPARATE_UNITS).
option(RAVO_UNITY_LIBS "Compile each library's sources in units of several files" ON)

# ravo_library(name [SEPARATE_UNITS] SOURCES ... LIBS ...): a static library of the suite.
function(ravo_library name)
  cmake_parse_arguments(A "SEPARATE_UNITS" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/platform)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ravo_warnings)
  set(unity ${RAVO_UNITY_LIBS})
  if(A_SEPARATE_UNITS)
    set(unity OFF)
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ON UNITY_BUILD ${unity} UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# ravo_program(NAME SOURCES ... LIBS ...): an executable of the program folder.
function(ravo_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ravo_warnings)
  target_link_options(${name} PRIVATE -Wl,--gc-sections)
  set_target_properties(${name} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()

# ravo_test(name SOURCES ... LIBS ...): a GoogleTest executable run by CTest.
# Window tests run offscreen. Every test program runs with temporary and runtime folders
# of its own (tests/support/PrivateFolders.cpp).
function(ravo_test name)
  cmake_parse_arguments(A "SEPARATE_UNITS" "" "SOURCES;LIBS" ${ARGN})
  # The private folders are compiled once and their object linked into every test program
  # (an object, not an archive member, so that its start-up code is always kept).
  if(NOT TARGET ravo_private_folders)
    add_library(ravo_private_folders OBJECT ${PROJECT_SOURCE_DIR}/tests/support/PrivateFolders.cpp)
    target_link_libraries(ravo_private_folders PRIVATE ravo_warnings)
  endif()
  add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:ravo_private_folders>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/platform)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock ravo_warnings)
  target_compile_definitions(${name} PRIVATE
    RAVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RAVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(unity ${RAVO_UNITY_TESTS})
  if(A_SEPARATE_UNITS)
    set(unity OFF)
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ON UNITY_BUILD ${unity} UNITY_BUILD_BATCH_SIZE 0)
  # In one unit, a file's fixtures in an unnamed namespace look to GCC like a header's; each
  # file's fixtures stay its own, so the warning says nothing here.
  if(unity AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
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
