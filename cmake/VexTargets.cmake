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
  # clang ignores "#pragma GCC target", with which the AVX2 kernel files compile their own
  # functions for AVX2; its builds (the fuzz targets, run where they are built) compile
  # those files for AVX2 as a whole.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(avx2_srcs ${srcs})
    list(FILTER avx2_srcs INCLUDE REGEX "_avx2\\.cpp$")
    set_source_files_properties(${avx2_srcs} PROPERTIES COMPILE_OPTIONS "-mavx2;-Wno-unknown-pragmas")
  endif()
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

# vex_add_app(NAME DEPENDS lib...)
# A program of source/App/NAME: every .cpp but NAMEMain.cpp is built as the library NAMELib
# (so the tests can drive the application code directly), and the program NAME from
# NAMEMain.cpp once that file exists. Libraries in DEPENDS that exist are linked.
function(vex_add_app name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB app_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER app_srcs EXCLUDE REGEX ".*/${name}Main\\.cpp$")
  if(app_srcs)
    add_library(${name}Lib STATIC ${app_srcs})
    target_include_directories(${name}Lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/source/Lib)
    target_compile_options(${name}Lib PRIVATE ${VEX_WARNING_FLAGS})
    foreach(lib ${ARG_DEPENDS})
      if(TARGET ${lib})
        target_link_libraries(${name}Lib PUBLIC ${lib})
      endif()
    endforeach()
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}Main.cpp)
    add_executable(${name} ${name}Main.cpp)
    target_compile_options(${name} PRIVATE ${VEX_WARNING_FLAGS})
    target_link_libraries(${name} PRIVATE ${name}Lib)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  endif()
endfunction()
