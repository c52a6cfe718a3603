# Windows build: the DLL, the stand-ins and the system tests, run under Wine; for 32-bit x86
# (the windows preset) or for x64 (windows-x64), as the toolchain file chooses.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
enable_language(RC)
# Flags for reproducible builds and debug information, before any target.
include(cmake/reproducible.cmake)

# What differs between the two architectures, all in this one place:
#   VX_ARCH                 i686 or x86_64, as the binutils and the tests name it
#   VX_PACKAGE_ARCH         the package's name for it: win32, win64
#   VX_BITS                 32 or 64
#   VX_DLL_ENTRY            the entry point's symbol: stdcall-decorated on 32-bit x86 only
#   VX_DLL_UNWIND_OPTIONS   32-bit x86 needs no unwind tables (its exceptions are handled by
#                           frames, not tables); x64 keeps them, since Windows unwinds every
#                           x64 frame through the .pdata and .xdata the compiler writes: a
#                           host's structured exception handling and every debugger's stack
#                           walk depend on them
#   VX_DLL_REGISTER_OPTIONS x64 compiles the DLL's logic with general registers only, so
#                           that no SSE instruction reads MXCSR or raises what the host
#                           unmasked; only vxAtoF's result goes into XMM0 (VX_RETURNS_DOUBLE
#                           in src/numbers/float_bits.h). Not the platform layer, whose
#                           <windows.h> declares SSE intrinsics: there (and everywhere)
#                           tests/system/check_pe.sh finds any SSE instruction. 32-bit x86
#                           targets the i686, which has no SSE.
#   VX_LLVM_MACHINE         llvm-dlltool's name for the machine
#   VX_PEER_PACKAGE_ARCH    the other architecture's package and bits (VX_PEER_BUILD_DIR,
#   VX_PEER_BITS            below)
#   VX_WINE_KINDS           the kinds of Windows that run this architecture's programs
#   VX_WINE_FIXED_KIND      an env command that fixes the kind for every Windows program
#                           run, test discovery included: x64 programs run only on 64-bit
#                           Windows; 32-bit ones leave the choice to each test
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VX_ARCH x86_64)
  set(VX_PACKAGE_ARCH win64)
  set(VX_BITS 64)
  set(VX_DLL_ENTRY DllMain)
  set(VX_DLL_UNWIND_OPTIONS "")
  set(VX_DLL_REGISTER_OPTIONS -mgeneral-regs-only)
  set(VX_LLVM_MACHINE i386:x86-64)
  set(VX_PEER_PACKAGE_ARCH win32)
  set(VX_PEER_BITS 32)
  set(VX_WINE_KINDS win64)
  set(VX_WINE_FIXED_KIND /usr/bin/env VEXILON_WINE_ARCH=win64)
else()
  set(VX_ARCH i686)
  set(VX_PACKAGE_ARCH win32)
  set(VX_BITS 32)
  set(VX_DLL_ENTRY _DllMain@12)
  set(VX_DLL_UNWIND_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables)
  set(VX_DLL_REGISTER_OPTIONS "")
  set(VX_LLVM_MACHINE i386)
  set(VX_PEER_PACKAGE_ARCH win64)
  set(VX_PEER_BITS 64)
  set(VX_WINE_KINDS win32 win64)
  set(VX_WINE_FIXED_KIND "")
endif()

# The build tree of the other architecture, which the windows-x64 preset names: the 32-bit
# build, made first. With it, this build's tests also run the 32-bit build's programs with
# this build's and the other way round, and its release is the whole release, both
# architectures' packages in the other build's release folder with one SHA256SUMS.
set(VX_PEER_BUILD_DIR "" CACHE PATH
    "The other architecture's build tree, for the tests of both together and the whole release")

# A path of this machine as Windows programs under Wine see it (drive Z:).
function(vx_windows_path path out)
  string(REPLACE "/" "\\" windows "Z:${path}")
  set(${out} ${windows} PARENT_SCOPE)
endfunction()

# ctest runs every Windows program under Wine, in a prefix kept inside the build tree. The
# tests that run under Wine are registered once for each kind of Windows listed here; each
# kind's copy sets VEXILON_WINE_ARCH, which makes scripts/wine-run use that kind's prefix.
set(VX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${VX_WINE_FIXED_KIND} ${CMAKE_SOURCE_DIR}/scripts/wine-run ${VX_WINE_PREFIX})
set(VX_WINE_ARCHES ${VX_WINE_KINDS} CACHE STRING
    "Kinds of Windows the tests run on: win32 (32-bit), win64 (64-bit, WoW64; x64 programs)")

set(VX_STATIC_RUNTIME -static-libgcc -static-libstdc++)

# Every program names the system libraries it imports: none comes by default (CMake would
# add gdi32, winspool, ole32 and more to every link line). The MinGW driver still links
# kernel32, user32, advapi32 and shell32 into programs that take its start-up; the DLL
# takes none (-nostdlib).
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# One optimisation level for everything the Windows build compiles, the DLL included.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# The DLL's own compile and link options, all in this one place. The DLL carries no C
# runtime start-up and no C++ runtime: no exception or unwinding support, no library
# floating-point formatting or parsing, no printf family. Its entry routine is DllMain
# itself; it links only the import libraries of system DLLs (string functions from
# msvcrt.dll) and libgcc's integer helpers. Without a start-up nothing would run static
# constructors, TLS callbacks, atexit handlers or MinGW's pseudo-relocations; data
# imported without __declspec(dllimport) fails the link (no auto-import), and
# cmake/check-no-startup.sh fails the build when anything else needs the start-up.
#
#   vx_dll_code         how the DLL's code is compiled (C++ only: not its resource)
#   vx_dll_registers    the registers the DLL's logic may use (VX_DLL_REGISTER_OPTIONS)
#   vx_logic_options    the logic, the exports and the entry routine: both, and the
#                       shipped programs' debug information and paths
#   vx_platform_options the platform layer (win32.cpp): as the logic, but <windows.h>
#                       needs the SSE registers declared
#   vx_dll_link         the DLL's link: no C runtime, its entry point, its exports and
#                       imports, its link map
#
# Each section starts on a page of the file as it does in memory (file alignment 0x1000,
# the section alignment): a loader can then map the sections straight from the file, and
# Wine does, where it reads every section of a file aligned to 512 bytes into fresh memory
# at each load (about a tenth of the DLL's load time there). The image in memory is the
# same either way; the file is larger by the sections' padding, which
# cmake/dll-sections.ld keeps small by putting the small read-only sections into one.
set(VX_DLL_COMPILE_OPTIONS
  -fno-exceptions -fno-rtti ${VX_DLL_UNWIND_OPTIONS} -ffunction-sections -fdata-sections)
set(VX_DLL_MAP ${CMAKE_BINARY_DIR}/VexilonDll.map)
set(VX_DLL_SECTIONS ${CMAKE_CURRENT_LIST_DIR}/dll-sections.ld)
set(VX_DLL_LINK_OPTIONS
  -nostdlib -Wl,--entry,${VX_DLL_ENTRY} -Wl,--kill-at -Wl,--gc-sections
  -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc -Wl,--file-alignment,0x1000
  -Wl,-T,${VX_DLL_SECTIONS})
set(VX_DLL_LIBRARIES kernel32 advapi32 user32 shell32 msvcrt gcc)

add_library(vx_dll_code INTERFACE)
target_compile_options(vx_dll_code INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${VX_DLL_COMPILE_OPTIONS}>)
add_library(vx_dll_registers INTERFACE)
target_compile_options(vx_dll_registers INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${VX_DLL_REGISTER_OPTIONS}>)
add_library(vx_logic_options INTERFACE)
target_link_libraries(vx_logic_options INTERFACE vx_dll_code vx_dll_registers vx_shipped_code)
add_library(vx_platform_options INTERFACE)
target_link_libraries(vx_platform_options INTERFACE vx_dll_code vx_shipped_code)
add_library(vx_dll_link INTERFACE)
target_link_options(vx_dll_link INTERFACE ${VX_DLL_LINK_OPTIONS} -Wl,-Map,${VX_DLL_MAP})
target_link_libraries(vx_dll_link INTERFACE ${VX_DLL_LIBRARIES})

# The export table: this architecture's .def, made from the one list of exports.
include(cmake/exports.cmake)
