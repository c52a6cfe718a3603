# Reproducible builds and debug information: every flag that makes two builds of one commit
# give the same bytes, whatever their source and build directories and whenever they run, and
# the debug information that the symbols package carries.
#
#   - Time stamps. GNU ld (2.40) stamps the PE file header, the export directory and the
#     debug directory with SOURCE_DATE_EPOCH when that is in its environment, and with the
#     time of the link otherwise; objcopy and strip stamp the file header again as they
#     write it. Every link, and each binutils step after it, runs with VX_SOURCE_DATE_EPOCH
#     (VX_WITH_SOURCE_DATE_EPOCH): the environment's SOURCE_DATE_EPOCH when set, else the
#     time of the commit checked out. The zips use it too.
#   - Paths. The compiler writes the source and build directories into the DWARF data
#     (file names, DW_AT_comp_dir) and into __FILE__; -ffile-prefix-map makes the source
#     files' paths relative to the source tree ("src/numbers/parse.cpp") and the build
#     directory ".".
#   - PDBs. ld writes into the PDB the time of the link and the absolute paths of the build
#     (working directory, objects, the PDB itself); tools/release/normalize-pdb gives them the
#     time stamp and paths relative to the build tree (VX_NORMALIZE_PDB).
#   - Import libraries. dlltool names the members and the __head_ symbol after its output
#     path and temporary prefix: it runs in the output folder with a relative name and -t.
#   - Zips. tools/release/make-zip writes entries in name order, with the time stamp, fixed
#     modes and no owner.
#
# Debug information: the shipped programs are built with DWARF (VX_DEBUG_COMPILE_OPTIONS),
# which goes into a separate debug file, and a PDB written by the linker (vx_link_pdb).

find_package(Git QUIET)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(VX_SOURCE_DATE_EPOCH "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE VX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
endif()
if(NOT VX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(STATUS "No commit time and no SOURCE_DATE_EPOCH: time stamps are 0 (1970)")
  set(VX_SOURCE_DATE_EPOCH 0)
endif()

# The commit the sources are, which the package's README.txt names: VX_SOURCE_COMMIT of the
# environment when set (a build that stands for a commit it is not a checkout of, such as
# the rebuilds of tests/shipping/check_reproducible.sh), else git's HEAD; "+changes" after
# it when the working tree differs from that commit (files changed, added or new), and
# empty when the sources are no git checkout.
# vx_is_commit: whether text is a commit's name (40 of [0-9a-f]; CMake's regular
# expressions have no {40}).
function(vx_is_commit text out)
  string(LENGTH "${text}" length)
  if(text MATCHES "^[0-9a-f]+$" AND length EQUAL 40)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()
if(DEFINED ENV{VX_SOURCE_COMMIT})
  set(VX_SOURCE_COMMIT "$ENV{VX_SOURCE_COMMIT}")
  string(REGEX REPLACE "\\+changes$" "" commit "${VX_SOURCE_COMMIT}")
  vx_is_commit("${commit}" is_commit)
  if(NOT is_commit AND NOT VX_SOURCE_COMMIT STREQUAL "")
    message(FATAL_ERROR "VX_SOURCE_COMMIT is '${VX_SOURCE_COMMIT}': a commit's 40 hexadecimal "
                        "digits, with '+changes' after them or not, or empty")
  endif()
else()
  set(VX_SOURCE_COMMIT "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --verify HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    vx_is_commit("${commit}" is_commit)
    if(is_commit)
      set(VX_SOURCE_COMMIT ${commit})
      execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE changes ERROR_QUIET)
      if(NOT changes STREQUAL "")
        string(APPEND VX_SOURCE_COMMIT "+changes")
      endif()
    endif()
  endif()
endif()
unset(commit)
unset(is_commit)
unset(changes)

set(VX_WITH_SOURCE_DATE_EPOCH ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VX_SOURCE_DATE_EPOCH})
set(CMAKE_C_LINKER_LAUNCHER ${VX_WITH_SOURCE_DATE_EPOCH})
set(CMAKE_CXX_LINKER_LAUNCHER ${VX_WITH_SOURCE_DATE_EPOCH})

# vx_shipped_code: how everything that ships is compiled, the logic in it included: with
# debug information, and with the source files' paths relative to the source tree. The
# last map that matches wins: the build tree may lie inside the source tree.
set(VX_FILE_PREFIX_MAPS
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
set(VX_DEBUG_COMPILE_OPTIONS -g)
add_library(vx_shipped_code INTERFACE)
target_compile_options(vx_shipped_code INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:${VX_FILE_PREFIX_MAPS};${VX_DEBUG_COMPILE_OPTIONS}>")

# The linker writes <name>.pdb into the top of the build tree (where it runs) and names it
# so, without a folder, in the binary's CodeView record; a debugger looks for it by that name
# beside the binary or on its symbol path.
function(vx_link_pdb target pdb_name)
  target_link_options(${target} PRIVATE -Wl,--pdb=${pdb_name})
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES
               ${CMAKE_BINARY_DIR}/${pdb_name})
endfunction()

# Debian's own python3 (the one python3-pefile is for) runs the release tools and tests.
find_program(VX_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(VX_NORMALIZE_PDB ${VX_PYTHON} ${CMAKE_SOURCE_DIR}/tools/release/normalize-pdb)
