# fast_float (Debian's libfast-float-dev), the header-only parser behind vxAtoF, as the
# imported target vx::fast_float. The DLL's
# results must not change under us, so the version is checked here, exactly; and only the
# library's own folder is reached, through a directory of the build tree that holds it
# alone, never /usr/include, which would bring the build machine's C library headers into
# a cross build.
set(VX_FAST_FLOAT_VERSION 3.9.0)
find_package(FastFloat CONFIG QUIET NO_CMAKE_FIND_ROOT_PATH)
if(NOT FastFloat_FOUND)
  message(FATAL_ERROR "fast_float not found: install libfast-float-dev (scripts/bootstrap)")
endif()
if(NOT FastFloat_VERSION VERSION_EQUAL VX_FAST_FLOAT_VERSION)
  message(FATAL_ERROR "fast_float ${FastFloat_VERSION} found; the DLL is built and tested "
                      "with ${VX_FAST_FLOAT_VERSION} only")
endif()
get_target_property(vx_fast_float_include FastFloat::fast_float INTERFACE_INCLUDE_DIRECTORIES)
if(NOT EXISTS ${vx_fast_float_include}/fast_float/fast_float.h)
  message(FATAL_ERROR "fast_float's headers are not in ${vx_fast_float_include}/fast_float")
endif()

set(VX_FAST_FLOAT_INCLUDE_DIR ${CMAKE_BINARY_DIR}/third-party/include)
file(REMOVE_RECURSE ${VX_FAST_FLOAT_INCLUDE_DIR})
file(COPY ${vx_fast_float_include}/fast_float DESTINATION ${VX_FAST_FLOAT_INCLUDE_DIR})
message(STATUS "fast_float ${FastFloat_VERSION}: ${vx_fast_float_include}/fast_float")

# An imported target's include directory is a system one: fast_float's own warnings are
# not ours.
add_library(vx::fast_float INTERFACE IMPORTED)
set_target_properties(vx::fast_float PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VX_FAST_FLOAT_INCLUDE_DIR})
