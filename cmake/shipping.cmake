# What a host developer receives: the install layout and its zip.
#
#   bin/      VexilonDll.dll (stripped), vexhost.exe, vexilon-standin.exe
#   include/  VexilonDll.h, TranslationRequest.h
#   lib/      libVexilonDll.dll.a (MinGW), VexilonDll.lib (MSVC-style linkers)
#   host-guide.md
#
# Both import libraries are made from the decorated .def the DLL links with (VX_EXPORTS_DEF,
# from cmake/exports.cmake), so each export's @N reaches the client's linker. The import
# library that the linker writes for the DLL itself lacks that decoration and is not shipped.

set(VX_SHIP_DIR ${CMAKE_BINARY_DIR}/ship)
set(VX_DLL_NAME VexilonDll.dll)

find_program(VX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

# Programs go out stripped of their symbol tables.
set(VX_SHIPPED_PROGRAMS "")
function(vx_ship_stripped target file)
  add_custom_command(OUTPUT ${VX_SHIP_DIR}/bin/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_SHIP_DIR}/bin
    COMMAND ${CMAKE_STRIP} --strip-all -o ${VX_SHIP_DIR}/bin/${file} $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Stripping ${file} for shipping")
  set(VX_SHIPPED_PROGRAMS ${VX_SHIPPED_PROGRAMS} ${VX_SHIP_DIR}/bin/${file} PARENT_SCOPE)
endfunction()
vx_ship_stripped(VexilonDll ${VX_DLL_NAME})
vx_ship_stripped(vexhost vexhost.exe)
vx_ship_stripped(vexilon-standin vexilon-standin.exe)  # FileVersion 3.10

set(VX_MINGW_IMPORT_LIBRARY ${VX_SHIP_DIR}/lib/libVexilonDll.dll.a)
set(VX_MSVC_IMPORT_LIBRARY ${VX_SHIP_DIR}/lib/VexilonDll.lib)
add_custom_command(OUTPUT ${VX_MINGW_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_SHIP_DIR}/lib
  COMMAND ${CMAKE_DLLTOOL} -d ${VX_EXPORTS_DEF} -D ${VX_DLL_NAME} -k
          -l ${VX_MINGW_IMPORT_LIBRARY}
  DEPENDS ${VX_EXPORTS_DEF}
  COMMENT "Import library for MinGW clients")
add_custom_command(OUTPUT ${VX_MSVC_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_SHIP_DIR}/lib
  COMMAND ${VX_LLVM_DLLTOOL} -m i386 -d ${VX_EXPORTS_DEF} -D ${VX_DLL_NAME} -k
          -l ${VX_MSVC_IMPORT_LIBRARY}
  DEPENDS ${VX_EXPORTS_DEF}
  COMMENT "Import library for MSVC-style linkers")

add_custom_target(shipping ALL
  DEPENDS ${VX_SHIPPED_PROGRAMS} ${VX_MINGW_IMPORT_LIBRARY} ${VX_MSVC_IMPORT_LIBRARY})

# A cross build installs into its own tree unless told otherwise (--prefix).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/install CACHE PATH "Install prefix" FORCE)
endif()

install(PROGRAMS ${VX_SHIPPED_PROGRAMS} DESTINATION bin)
install(DIRECTORY ${VX_PUBLIC_INCLUDE_DIR}/ DESTINATION include)
install(FILES ${VX_MINGW_IMPORT_LIBRARY} ${VX_MSVC_IMPORT_LIBRARY} DESTINATION lib)
install(FILES ${CMAKE_SOURCE_DIR}/docs/host-guide.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME VexilonDll)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VX_PACKAGE_NAME VexilonDll-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME ${VX_PACKAGE_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(VX_PACKAGE_ZIP ${CPACK_PACKAGE_DIRECTORY}/${VX_PACKAGE_NAME}.zip)
include(CPack)
