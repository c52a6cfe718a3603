# Windows build: the DLL, the stand-ins and the system tests, run under Wine.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
enable_language(RC)
# Flags for reproducible builds and debug information, before any target.
include(cmake/reproducible.cmake)

# ctest runs every Windows program under Wine, in a prefix kept inside the build tree.
set(VX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${VX_WINE_PREFIX})

set(VX_STATIC_RUNTIME -static-libgcc -static-libstdc++)

add_library(VexilonDll SHARED
  ${VX_LOGIC_SOURCES}
  src/module/entry.cpp
  src/platform/win32.cpp
  src/module/version.rc
  src/module/VexilonDll.def)
set_target_properties(VexilonDll PROPERTIES PREFIX "" OUTPUT_NAME VexilonDll)
target_include_directories(VexilonDll PRIVATE ${VX_INCLUDE_DIRS})
target_compile_options(VexilonDll PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${VX_WARNINGS} -fno-exceptions -fno-rtti>)
target_link_options(VexilonDll PRIVATE ${VX_STATIC_RUNTIME} -Wl,--kill-at)
target_link_libraries(VexilonDll PRIVATE advapi32 user32 shell32 version)

add_subdirectory(tools/host)
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/standin/CMakeLists.txt)
  add_subdirectory(tools/standin)
endif()

include(cmake/shipping.cmake)

if(BUILD_TESTING)
  add_subdirectory(tests/system)
  add_subdirectory(tests/shipping)
endif()

# Benchmarks (scripts/bench runs them).
add_subdirectory(bench)
