# Native build: the logic against the fake platform, unit tests under the sanitizers.
option(VX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(VX_SANITIZE)
  set(VX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  add_compile_options(${VX_SANITIZER_FLAGS})
  add_link_options(${VX_SANITIZER_FLAGS})
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

add_library(vexilon_logic STATIC ${VX_LOGIC_SOURCES})
target_include_directories(vexilon_logic PUBLIC ${VX_INCLUDE_DIRS})
target_compile_options(vexilon_logic PRIVATE ${VX_WARNINGS} -fno-exceptions)

file(GLOB VX_UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(vexilon_unit_tests ${VX_UNIT_TEST_SOURCES})
target_link_libraries(vexilon_unit_tests PRIVATE vexilon_logic GTest::gtest GTest::gtest_main
                                                 GTest::gmock)
target_include_directories(vexilon_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/fpu)
target_compile_options(vexilon_unit_tests PRIVATE ${VX_WARNINGS})
gtest_discover_tests(vexilon_unit_tests TEST_PREFIX "unit." DISCOVERY_TIMEOUT 60)

# Static analysis of src/ (clang-tidy with this build's compile_commands.json, cppcheck).
add_test(NAME static.clang_tidy
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/static-analysis clang-tidy ${CMAKE_BINARY_DIR})
add_test(NAME static.cppcheck COMMAND ${CMAKE_SOURCE_DIR}/scripts/static-analysis cppcheck)

# Benchmarks: built here too, measured in the bench preset (optimised, no sanitizers).
add_subdirectory(bench)

# The two-decimal writer's exhaustive proof (scripts/prove-two-decimals, in the bench preset).
add_executable(two_decimals_proof tests/proof/two_decimals_proof.cpp)
find_package(Threads REQUIRED)
target_link_libraries(two_decimals_proof PRIVATE vexilon_logic Threads::Threads)
target_compile_options(two_decimals_proof PRIVATE ${VX_WARNINGS})
