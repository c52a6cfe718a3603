# Windows build: the DLL, the stand-ins and the system tests, run under Wine.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
enable_language(RC)
# Flags for reproducible builds and debug information, before any target.
include(cmake/reproducible.cmake)

# ctest runs every Windows program under Wine, in a prefix kept inside the build tree. The
# tests that run under Wine are registered once for each kind of Windows listed here; each
# kind's copy sets VEXILON_WINE_ARCH, which makes scripts/wine-run use that kind's prefix.
set(VX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${VX_WINE_PREFIX})
set(VX_WINE_ARCHES win32 win64 CACHE STRING
    "Kinds of Windows the tests run on: win32 (32-bit), win64 (64-bit, WoW64)")

set(VX_STATIC_RUNTIME -static-libgcc -static-libstdc++)

# The DLL's own compile and link options, all in this one place. The DLL carries no C
# runtime start-up and no C++ runtime: no exception or unwinding support, no library
# floating-point formatting or parsing, no printf family. Its entry routine is DllMain
# itself; it links only the import libraries of system DLLs (string functions from
# msvcrt.dll) and libgcc's integer helpers. Without a start-up nothing would run static
# constructors, TLS callbacks, atexit handlers or MinGW's pseudo-relocations; data
# imported without __declspec(dllimport) fails the link (no auto-import), and
# cmake/check-no-startup.sh fails the build when anything else needs the start-up.
set(VX_DLL_COMPILE_OPTIONS
  -O2 -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections)
set(VX_DLL_MAP ${CMAKE_BINARY_DIR}/VexilonDll.map)
set(VX_DLL_LINK_OPTIONS
  -nostdlib -Wl,--entry,_DllMain@12 -Wl,--kill-at -Wl,--gc-sections
  -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc)
set(VX_DLL_LIBRARIES kernel32 advapi32 user32 shell32 version msvcrt gcc)

add_library(VexilonDll SHARED
  ${VX_LOGIC_SOURCES}
  src/module/entry.cpp
  src/platform/win32.cpp
  src/module/version.rc
  src/module/VexilonDll.def)
set_target_properties(VexilonDll PROPERTIES PREFIX "" OUTPUT_NAME VexilonDll)
target_include_directories(VexilonDll PRIVATE ${VX_INCLUDE_DIRS})
target_compile_options(VexilonDll PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${VX_WARNINGS} ${VX_DLL_COMPILE_OPTIONS}>)
target_link_options(VexilonDll PRIVATE ${VX_DLL_LINK_OPTIONS} -Wl,-Map,${VX_DLL_MAP})
target_link_libraries(VexilonDll PRIVATE ${VX_DLL_LIBRARIES})
add_custom_command(TARGET VexilonDll POST_BUILD
  COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-no-startup.sh $<TARGET_FILE:VexilonDll> ${VX_DLL_MAP}
          ${CMAKE_OBJDUMP}
  COMMENT "Checking that VexilonDll.dll needs no C runtime start-up")

include(cmake/exports.cmake)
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
