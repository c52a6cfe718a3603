# The DLL's exports, read once from the one list, src/module/VexilonDll.exports, and this
# architecture's export table made from it:
#   VX_EXPORT_NAMES    the plain names, in the list's order: what GetProcAddress takes and
#                      the export directory holds (the doctor, vexhost's help, the tests)
#   VX_EXPORT_SYMBOLS  each export's symbol as this architecture's C compiler names the
#                      function: "_vxAtoI@4" on 32-bit x86 (stdcall), "vxAtoI" on x64; an
#                      import library offers it as "__imp_<symbol>", a PDB as a public
#   VX_EXPORTS_DEF     the .def the DLL links with and the import libraries are made from:
#                      "vxAtoI@4" on 32-bit x86 (the link removes the decoration from the
#                      export directory, -Wl,--kill-at, and fails for a wrong N), "vxAtoI"
#                      on x64
#   VX_EXPORTS_FILE    "<name> <symbol>", one export a line, for the shipping tests
set(VX_EXPORTS_LIST ${CMAKE_SOURCE_DIR}/src/module/VexilonDll.exports)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VX_EXPORTS_LIST})

file(STRINGS ${VX_EXPORTS_LIST} vx_export_lines REGEX "^[A-Za-z_]")
set(VX_EXPORT_NAMES "")
set(VX_EXPORT_SYMBOLS "")
set(vx_def_lines "")
set(vx_file_lines "")
foreach(line IN LISTS vx_export_lines)
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) ([0-9]+)$")
    message(FATAL_ERROR "${VX_EXPORTS_LIST}: '${line}' is not '<name> <argument bytes>'")
  endif()
  set(name ${CMAKE_MATCH_1})
  if(VX_ARCH STREQUAL "i686")
    set(entry ${name}@${CMAKE_MATCH_2})
    set(symbol _${entry})
  else()
    set(entry ${name})
    set(symbol ${name})
  endif()
  list(APPEND VX_EXPORT_NAMES ${name})
  list(APPEND VX_EXPORT_SYMBOLS ${symbol})
  string(APPEND vx_def_lines "  ${entry}\n")
  string(APPEND vx_file_lines "${name} ${symbol}\n")
endforeach()

set(VX_EXPORTS_DEF ${CMAKE_BINARY_DIR}/VexilonDll.def)
file(CONFIGURE OUTPUT ${VX_EXPORTS_DEF} CONTENT
"; Made by CMake from src/module/VexilonDll.exports for ${VX_ARCH}: the export table.
LIBRARY VexilonDll.dll
EXPORTS
@vx_def_lines@" @ONLY)
set(VX_EXPORTS_FILE ${CMAKE_BINARY_DIR}/exports.txt)
file(CONFIGURE OUTPUT ${VX_EXPORTS_FILE} CONTENT "@vx_file_lines@" @ONLY)
