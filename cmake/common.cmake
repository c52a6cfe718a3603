# What every kind of build shares, as INTERFACE targets that the targets link:
#   vx_warnings        our code's warnings, every one an error (C and C++)
#   vx_public_headers  include/: the public headers, named as a host names them
#   vx_generated       the build tree's generated headers, named by their folder
#                      ("generated/version.h")
#   vx::fast_float     the parser library's folder alone (cmake/fast_float.cmake)
add_library(vx_warnings INTERFACE)
target_compile_options(vx_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wpedantic -Werror>)

add_library(vx_public_headers INTERFACE)
target_include_directories(vx_public_headers INTERFACE ${PROJECT_SOURCE_DIR}/include)

set(VX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_library(vx_generated INTERFACE)
target_include_directories(vx_generated INTERFACE ${CMAKE_BINARY_DIR})

include(cmake/fast_float.cmake)
