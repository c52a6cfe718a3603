# What a host developer receives, and the symbols for it: the install layout in two
# components, which scripts/package (tools/release/make-release) zips.
#
#   component package:
#     bin/      VexilonDll.dll, vexhost.exe, vexilon-standin.exe: stripped, each with a
#               .gnu_debuglink to its debug file and a CodeView record naming its PDB
#     include/  VexilonDll.h, TranslationRequest.h
#     lib/      libVexilonDll.dll.a (MinGW), VexilonDll.lib (MSVC-style linkers),
#               libVexilonDll.delay.a (MinGW, delay-loaded), for this architecture;
#               cmake/VexilonDll/ (the CMake package, refusing builds of the other
#               architecture) and pkgconfig/VexilonDll.pc
#     toolchain/mingw-w64.cmake, the CMake toolchain file for cross-building hosts of this
#               architecture on Linux, which puts the package on CMAKE_FIND_ROOT_PATH
#     examples/ a host in C with its CMakeLists.txt, and a sample sign document
#     README.txt (what the package holds, the first commands, the commit it was built from),
#     host-guide.md, CHANGELOG.md, LICENSE, THIRD-PARTY-NOTICES
#   component symbols:
#     bin/      for each program of the package, <file>.debug (DWARF, for gdb and addr2line)
#               and <name>.pdb (written by the linker, for Windows debuggers)
#
# The import libraries are made from the .def the DLL links with (VX_EXPORTS_DEF, from
# cmake/exports.cmake), so that on 32-bit x86 each export's @N reaches the client's linker.
# The import library that the linker writes for the DLL itself lacks that decoration and is
# not shipped.

set(VX_SHIP_DIR ${CMAKE_BINARY_DIR}/ship)
set(VX_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/ship-symbols)
set(VX_DLL_NAME VexilonDll.dll)

find_program(VX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

# A shipped program: built with debug information and a PDB; its DWARF goes into a debug
# file of its own, and the copy that ships is stripped and points to that file.
# Each has a link map too, which says what it is made of (the DLL's is VX_DLL_MAP, from its
# link options): tests/shipping/check_notices.py holds THIRD-PARTY-NOTICES against them.
# The section that holds the debug directory keeps its contents in the debug file, which
# objcopy needs to write the directory there: its own .buildid section, or the DLL's
# .rdata, where cmake/dll-sections.ld puts the CodeView record (DEBUG_DIRECTORY_IN .rdata).
set(VX_SHIPPED_PROGRAMS "")
set(VX_SYMBOL_FILES "")
set(VX_LINK_MAPS "")
function(vx_ship target file)
  cmake_parse_arguments(PARSE_ARGV 2 ship "" DEBUG_DIRECTORY_IN "")
  set(keep_contents "")
  if(ship_DEBUG_DIRECTORY_IN)
    set(keep_contents --set-section-flags ${ship_DEBUG_DIRECTORY_IN}=contents,alloc,load,readonly,data)
  endif()
  get_filename_component(stem ${file} NAME_WE)
  set(pdb ${stem}.pdb)
  set(map ${CMAKE_BINARY_DIR}/${stem}.map)
  if(NOT map STREQUAL VX_DLL_MAP)
    target_link_options(${target} PRIVATE -Wl,-Map,${map})
  endif()
  set(shipped ${VX_SHIP_DIR}/bin/${file})
  set(debug ${VX_SYMBOLS_DIR}/bin/${file}.debug)
  target_link_libraries(${target} PRIVATE vx_shipped_code)
  vx_link_pdb(${target} ${pdb})
  add_custom_command(OUTPUT ${shipped} ${debug} ${VX_SYMBOLS_DIR}/bin/${pdb}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_SHIP_DIR}/bin ${VX_SYMBOLS_DIR}/bin
    COMMAND ${VX_WITH_SOURCE_DATE_EPOCH} ${CMAKE_OBJCOPY} --only-keep-debug ${keep_contents}
            $<TARGET_FILE:${target}> ${debug}
    COMMAND ${VX_WITH_SOURCE_DATE_EPOCH} ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug}
            $<TARGET_FILE:${target}> ${shipped}
    COMMAND ${VX_NORMALIZE_PDB} ${CMAKE_BINARY_DIR}/${pdb} ${VX_SYMBOLS_DIR}/bin/${pdb}
            --time-stamp ${VX_SOURCE_DATE_EPOCH}
            --tree ${CMAKE_BINARY_DIR} --tree ${CMAKE_SOURCE_DIR}
    DEPENDS ${target} ${CMAKE_SOURCE_DIR}/tools/release/normalize-pdb
    COMMENT "Splitting ${file} for shipping: stripped program, debug file, PDB")
  set(VX_SHIPPED_PROGRAMS ${VX_SHIPPED_PROGRAMS} ${shipped} PARENT_SCOPE)
  set(VX_SYMBOL_FILES ${VX_SYMBOL_FILES} ${debug} ${VX_SYMBOLS_DIR}/bin/${pdb} PARENT_SCOPE)
  set(VX_LINK_MAPS ${VX_LINK_MAPS} ${file}=${map} PARENT_SCOPE)
endfunction()
vx_ship(VexilonDll ${VX_DLL_NAME} DEBUG_DIRECTORY_IN .rdata)
vx_ship(vexhost vexhost.exe)
vx_ship(vexilon-standin vexilon-standin.exe)  # FileVersion 3.10

# dlltool names the library's members and its __head_ symbol after the output path and
# the temporary prefix: a relative name in the output folder keeps the build path out.
set(VX_MINGW_IMPORT_LIBRARY ${VX_SHIP_DIR}/lib/libVexilonDll.dll.a)
set(VX_MSVC_IMPORT_LIBRARY ${VX_SHIP_DIR}/lib/VexilonDll.lib)
file(MAKE_DIRECTORY ${VX_SHIP_DIR}/lib)
add_custom_command(OUTPUT ${VX_MINGW_IMPORT_LIBRARY}
  COMMAND ${VX_WITH_SOURCE_DATE_EPOCH} ${CMAKE_DLLTOOL} -d ${VX_EXPORTS_DEF} -D ${VX_DLL_NAME} -k -t VexilonDll
          -l libVexilonDll.dll.a
  WORKING_DIRECTORY ${VX_SHIP_DIR}/lib
  DEPENDS ${VX_EXPORTS_DEF}
  COMMENT "Import library for MinGW clients")
# The delay-load library: a MinGW host linked with it starts without the DLL, which the first
# call of an export loads (mingw-w64's __delayLoadHelper2).
set(VX_DELAY_IMPORT_LIBRARY ${VX_SHIP_DIR}/lib/libVexilonDll.delay.a)
add_custom_command(OUTPUT ${VX_DELAY_IMPORT_LIBRARY}
  COMMAND ${VX_WITH_SOURCE_DATE_EPOCH} ${CMAKE_DLLTOOL} -d ${VX_EXPORTS_DEF} -D ${VX_DLL_NAME} -k
          -t VexilonDll_delay -y libVexilonDll.delay.a
  WORKING_DIRECTORY ${VX_SHIP_DIR}/lib
  DEPENDS ${VX_EXPORTS_DEF}
  COMMENT "Delay-load import library for MinGW clients")
add_custom_command(OUTPUT ${VX_MSVC_IMPORT_LIBRARY}
  COMMAND ${VX_LLVM_DLLTOOL} -m ${VX_LLVM_MACHINE} -d ${VX_EXPORTS_DEF} -D ${VX_DLL_NAME} -k
          -l ${VX_MSVC_IMPORT_LIBRARY}
  DEPENDS ${VX_EXPORTS_DEF}
  COMMENT "Import library for MSVC-style linkers")

add_custom_target(shipping ALL
  DEPENDS ${VX_SHIPPED_PROGRAMS} ${VX_SYMBOL_FILES}
          ${VX_MINGW_IMPORT_LIBRARY} ${VX_MSVC_IMPORT_LIBRARY} ${VX_DELAY_IMPORT_LIBRARY})

# The CMake package, its toolchain file and the pkg-config file, made for this architecture.
# The version file records this build's pointer size and refuses a build of the other size,
# and any build that is not for Windows; a refused package then names its architecture, or
# the cause, where CMake lists the packages it did not take. A build for another system,
# the most common slip when cross-building, is told of the toolchain file: in the version
# file, which refuses the package first, and in the config file, for a project without a
# compiler, which the version file lets through. ${CMAKE_SYSTEM_NAME} and
# ${_vexilondll_toolchain} are the reading project's.
include(CMakePackageConfigHelpers)
set(VX_CMAKE_PACKAGE_DIR ${VX_SHIP_DIR}/lib/cmake/VexilonDll)
set(VX_NOT_WINDOWS_REASON "VexilonDll.dll is a Windows DLL, and this build is for \${CMAKE_SYSTEM_NAME}: \
to cross-build on Linux, configure with -DCMAKE_TOOLCHAIN_FILE=\${_vexilondll_toolchain}, \
the package's toolchain file for MinGW-w64")
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/VexilonDllConfig.cmake.in
               ${VX_CMAKE_PACKAGE_DIR}/VexilonDllConfig.cmake @ONLY)
write_basic_package_version_file(${VX_CMAKE_PACKAGE_DIR}/VexilonDllConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
file(APPEND ${VX_CMAKE_PACKAGE_DIR}/VexilonDllConfigVersion.cmake "
# The architecture, or why a build that is not for Windows cannot take the package, for the
# message of a build that refuses it.
# It runs with the reading project's policies: the regular expression, unlike a quoted
# \"Windows\", is never taken for a variable's name.
if(NOT CMAKE_SYSTEM_NAME MATCHES \"^Windows$\")
  get_filename_component(_vexilondll_toolchain
    \"\${CMAKE_CURRENT_LIST_DIR}/../../../toolchain/mingw-w64.cmake\" ABSOLUTE)
  set(PACKAGE_VERSION \"${PROJECT_VERSION} (${VX_PACKAGE_ARCH}: ${VX_NOT_WINDOWS_REASON})\")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
  unset(_vexilondll_toolchain)
elseif(PACKAGE_VERSION_UNSUITABLE)
  set(PACKAGE_VERSION \"${PROJECT_VERSION} (${VX_PACKAGE_ARCH}: the package for ${VX_BITS}-bit programs)\")
endif()
")
string(REPLACE "_" "-" VX_MINGW_PACKAGE_ARCH ${VX_ARCH})  # Debian's gcc-mingw-w64-x86-64
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/mingw-w64.cmake.in
               ${VX_SHIP_DIR}/toolchain/mingw-w64.cmake @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/VexilonDll.pc.in
               ${VX_SHIP_DIR}/lib/pkgconfig/VexilonDll.pc @ONLY)

# A cross build installs into its own tree unless told otherwise (--prefix).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/install CACHE PATH "Install prefix" FORCE)
endif()

install(PROGRAMS ${VX_SHIPPED_PROGRAMS} DESTINATION bin COMPONENT package)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include COMPONENT package)
install(FILES ${VX_MINGW_IMPORT_LIBRARY} ${VX_MSVC_IMPORT_LIBRARY} ${VX_DELAY_IMPORT_LIBRARY}
        DESTINATION lib COMPONENT package)
install(DIRECTORY ${VX_CMAKE_PACKAGE_DIR} DESTINATION lib/cmake COMPONENT package)
install(FILES ${VX_SHIP_DIR}/lib/pkgconfig/VexilonDll.pc DESTINATION lib/pkgconfig
        COMPONENT package)
install(FILES ${VX_SHIP_DIR}/toolchain/mingw-w64.cmake DESTINATION toolchain COMPONENT package)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples COMPONENT package)
install(FILES ${VX_SHIP_DIR}/README.txt ${CMAKE_SOURCE_DIR}/docs/host-guide.md
              ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES
        DESTINATION . COMPONENT package)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION . COMPONENT package)
install(FILES ${VX_SYMBOL_FILES} DESTINATION bin COMPONENT symbols)

# What scripts/package needs to know of this build tree. The symbols zip has the package's
# top folder, so that both unpacked into one place put each debug file and PDB beside its
# program.
function(vx_package_name arch out)
  set(${out} VexilonDll-${PROJECT_VERSION}-${arch} PARENT_SCOPE)
endfunction()
vx_package_name(${VX_PACKAGE_ARCH} VX_PACKAGE_NAME)

# README.txt at the package's top, for Windows' editors (CR LF): its first commands are the
# first block of the host guide's "Trying it with the stand-ins", with this package's name.
set(VX_GUIDE ${CMAKE_SOURCE_DIR}/docs/host-guide.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VX_GUIDE})
file(READ ${VX_GUIDE} guide)
string(FIND "${guide}" "\n### Trying it with the stand-ins\n" at)
set(walk "")
if(at GREATER -1)
  string(SUBSTRING "${guide}" ${at} -1 walk)
  string(REGEX MATCH "\n```cmd\n([^`]*)```" walk "${walk}")
endif()
if(NOT walk)
  message(FATAL_ERROR "${VX_GUIDE}: no cmd block under \"Trying it with the stand-ins\"")
endif()
string(REPLACE "VexilonDll-${PROJECT_VERSION}-win32" "${VX_PACKAGE_NAME}" walk "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n$" "" walk "${walk}")
string(REPLACE "\n" "\n    " VX_README_FIRST_COMMANDS "    ${walk}")
string(REGEX REPLACE "\\+changes$" "" VX_README_COMMIT "${VX_SOURCE_COMMIT}")
if(VX_SOURCE_COMMIT STREQUAL "")
  set(VX_README_COMMIT "none: the sources were no git checkout")
else()
  string(APPEND VX_README_COMMIT " of the VexilonDll sources")
  if(VX_SOURCE_COMMIT MATCHES "\\+changes$")
    string(APPEND VX_README_COMMIT
           "\n         with changes that no commit holds: a developer's build, not a release")
  endif()
endif()
# (NEWLINE_STYLE makes the template's line ends CR LF, not those of the texts put into it.)
foreach(text VX_README_COMMIT VX_README_FIRST_COMMANDS)
  string(REPLACE "\n" "\r\n" ${text} "${${text}}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/README.txt.in ${VX_SHIP_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
unset(guide)
unset(at)
unset(walk)
# The release folder, and the build trees whose zips it holds, in the order scripts/package
# makes them: this tree's alone, or with the other architecture's the whole release, in
# that tree's folder.
if(VX_PEER_BUILD_DIR)
  vx_package_name(${VX_PEER_PACKAGE_ARCH} VX_PEER_PACKAGE_NAME)
  set(VX_RELEASE_DIR ${VX_PEER_BUILD_DIR}/package)
  set(VX_RELEASE_BUILDS ${VX_PEER_BUILD_DIR} ${CMAKE_BINARY_DIR})
  set(VX_RELEASE_PACKAGES ${VX_PEER_PACKAGE_NAME} ${VX_PACKAGE_NAME})
else()
  set(VX_RELEASE_DIR ${CMAKE_BINARY_DIR}/package)
  set(VX_RELEASE_BUILDS ${CMAKE_BINARY_DIR})
  set(VX_RELEASE_PACKAGES ${VX_PACKAGE_NAME})
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/release.env CONTENT
  "# Made by CMake: what tools/release/make-release reads of this build tree.
VX_PACKAGE_NAME=@VX_PACKAGE_NAME@
VX_SOURCE_DATE_EPOCH=@VX_SOURCE_DATE_EPOCH@
VX_SOURCE_COMMIT=@VX_SOURCE_COMMIT@
VX_CMAKE=@CMAKE_COMMAND@
VX_PYTHON=@VX_PYTHON@
" @ONLY)
