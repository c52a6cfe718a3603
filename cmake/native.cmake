# Native build: the logic against the fake platform, the unit tests under the sanitizers.
#   vx_sanitizers     AddressSanitizer and UndefinedBehaviorSanitizer (VX_SANITIZE), and
#                     gcov's line counts (VX_COVERAGE, read by scripts/coverage), for
#                     everything that runs the logic
#   vx_logic_options  the logic as the DLL has it: no exceptions
option(VX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
add_library(vx_sanitizers INTERFACE)
if(VX_SANITIZE)
  set(VX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_compile_options(vx_sanitizers INTERFACE ${VX_SANITIZER_FLAGS})
  target_link_options(vx_sanitizers INTERFACE ${VX_SANITIZER_FLAGS})
endif()
# The tests' own files are counted too, so that a header's inline code that a test calls
# counts as run; scripts/coverage reports src/ only.
option(VX_COVERAGE "Count the lines that the tests run (gcov)" OFF)
if(VX_COVERAGE)
  target_compile_options(vx_sanitizers INTERFACE --coverage)
  target_link_options(vx_sanitizers INTERFACE --coverage)
  # Counts made by an earlier build do not belong to this one's objects: libgcov would only
  # complain of them (a checksum that differs) when a rebuilt test next runs, its discovery
  # after the link among them. Each build starts from none; what links vx_sanitizers waits.
  add_custom_target(vx_zero_line_counts
    COMMAND find ${CMAKE_BINARY_DIR} -name "*.gcda" -delete
    COMMENT "Removing the line counts of the build before")
  add_dependencies(vx_sanitizers vx_zero_line_counts)
endif()

add_library(vx_logic_options INTERFACE)
target_compile_options(vx_logic_options INTERFACE -fno-exceptions)
target_link_libraries(vx_logic_options INTERFACE vx_sanitizers)
