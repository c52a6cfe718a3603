# Fuzz targets: the logic and the fake platform built with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer. ctest runs each target briefly from its checked-in seeds in
# fuzz/corpus/<target>/, so an input that once crashed keeps failing the tests until fixed;
# scripts/fuzz runs them for longer.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz targets need clang (libFuzzer); use the fuzz preset")
endif()

set(VX_FUZZ_SECONDS 3 CACHE STRING "How long ctest runs each fuzz target, in seconds")

set(VX_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)

# Everything a target reaches is instrumented for coverage.
add_library(vexilon_fuzz_logic STATIC ${VX_LOGIC_SOURCES} tests/unit/fake_platform.cpp)
target_include_directories(vexilon_fuzz_logic PUBLIC ${VX_INCLUDE_DIRS})
target_compile_options(vexilon_fuzz_logic PRIVATE ${VX_WARNINGS} ${VX_FUZZ_SANITIZERS}
                                                  -fsanitize=fuzzer-no-link)

file(GLOB VX_FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/fuzz_*.cpp)
foreach(source IN LISTS VX_FUZZ_SOURCES)
  get_filename_component(target ${source} NAME_WE)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE vexilon_fuzz_logic)
  target_compile_options(${target} PRIVATE ${VX_WARNINGS} ${VX_FUZZ_SANITIZERS}
                                           -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE ${VX_FUZZ_SANITIZERS} -fsanitize=fuzzer)
  add_test(NAME fuzz.${target}
    COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run-target.sh $<TARGET_FILE:${target}>
            ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target} ${VX_FUZZ_SECONDS}
            ${CMAKE_BINARY_DIR}/fuzz-work/${target})
  set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT 300 ENVIRONMENT FUZZ_SEED=1)
endforeach()
