# Helpers that turn a source folder into a library or a test program.
# Sources are gathered by folder, so adding a file needs no edit here.

# vex_add_library(NAME [DEPENDS lib ...])
# Builds the static library NAME from every .cpp below source/Lib/NAME. A folder
# without sources creates nothing, so later code can depend on it safely.
function(vex_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/source/Lib/${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/source/Lib)
  target_compile_options(${name} PRIVATE ${VEX_WARNING_FLAGS})
  foreach(dep ${ARG_DEPENDS})
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# vex_add_test_folder(NAME LIBS lib ...)
# One GoogleTest program per folder tests/NAME, registered test by test with CTest.
function(vex_add_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target ${name}Tests)
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE ${VEX_WARNING_FLAGS})
  target_link_libraries(${target} PRIVATE VexTestSupport GTest::gmock GTest::gtest_main)
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VEX_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()
