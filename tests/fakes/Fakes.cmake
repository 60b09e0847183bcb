# Stand-in outside programs for tests.
include_guard(GLOBAL)

# ravo_fake(name SOURCES ... LIBS ...): a stand-in program, built into ${CMAKE_BINARY_DIR}/fakes.
function(ravo_fake name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/platform)
  target_link_libraries(${name} PRIVATE ${A_LIBS} ravo_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fakes)
endfunction()

# ravo_use_fakes(test_target fake ...): the test is built after the fakes and finds them
# through fakes/FakePrograms.h.
function(ravo_use_fakes target)
  if(ARGN)
    add_dependencies(${target} ${ARGN})
  endif()
  target_compile_definitions(${target} PRIVATE
    RAVO_FAKES_DIR="${CMAKE_BINARY_DIR}/fakes"
    RAVO_EXE_SUFFIX="${CMAKE_EXECUTABLE_SUFFIX}")
endfunction()
