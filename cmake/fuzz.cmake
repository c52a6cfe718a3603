# Fuzz build: the logic and the fake platform built with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer (fuzz/CMakeLists.txt makes the targets).
#   vx_sanitizers     the sanitizers, for everything a target reaches
#   vx_logic_options  the logic: instrumented for coverage, without exceptions
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz targets need clang (libFuzzer); use the fuzz preset")
endif()

set(VX_FUZZ_SECONDS 3 CACHE STRING "How long ctest runs each fuzz target, in seconds")

add_library(vx_sanitizers INTERFACE)
set(VX_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_compile_options(vx_sanitizers INTERFACE ${VX_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link)
target_link_options(vx_sanitizers INTERFACE ${VX_FUZZ_SANITIZERS})

add_library(vx_logic_options INTERFACE)
target_compile_options(vx_logic_options INTERFACE -fno-exceptions)
target_link_libraries(vx_logic_options INTERFACE vx_sanitizers)
