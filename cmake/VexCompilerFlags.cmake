# Compiler settings shared by every target.
#
# The target is x86-64 with SSE4.1 (x86-64-v2). No -march=native and no fast-math:
# the decoder re-derives floating-point results (for example KLT bases) that the
# encoder also computed, so both programs must evaluate them identically on every
# machine. -ffp-contract=off keeps the compiler from fusing multiply-adds.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  message(FATAL_ERROR "Vex targets x86-64 (SSE4.1); this processor is ${CMAKE_SYSTEM_PROCESSOR}")
endif()

set(VEX_ARCH_FLAGS -march=x86-64-v2 -mtune=generic)
set(VEX_FP_FLAGS -ffp-contract=off -fno-fast-math)
set(VEX_WARNING_FLAGS -Wall -Wextra)

add_compile_options(${VEX_ARCH_FLAGS} ${VEX_FP_FLAGS})

# Release builds are optimised; -O2 is the floor.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)

if(VEX_SANITIZE)
  # Assertions stay on under the sanitizers so that internal invariants are checked too.
  set(VEX_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_compile_options(${VEX_SANITIZE_FLAGS} -UNDEBUG)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VEX_FUZZ)
  # Every library is built with the fuzzer's coverage instrumentation; the fuzz targets
  # link the fuzzer's main.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEX_FUZZ=ON needs clang (CC=clang CXX=clang++); the compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # -O1 with line tables only: about a quarter less compile time than -O2 -g (the CI run
  # builds the targets from scratch), and the sanitizer reports still name file and line.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1 -gline-tables-only -UNDEBUG)
  add_link_options(-fsanitize=address,undefined)
endif()
