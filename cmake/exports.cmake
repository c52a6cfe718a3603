# The DLL's exports, read once from its export table: the decorated names of the .def's
# EXPORTS ("vxAtoI@4", ...) in their order, as VX_EXPORTS. The import libraries, the
# shipping tests and vexhost's doctor all take them from here.
set(VX_EXPORTS_DEF ${CMAKE_SOURCE_DIR}/src/module/VexilonDll.def)

function(vx_read_exports def out)
  file(STRINGS ${def} lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*@[0-9]+")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*@[0-9]+" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VX_EXPORTS_DEF})
vx_read_exports(${VX_EXPORTS_DEF} VX_EXPORTS)
