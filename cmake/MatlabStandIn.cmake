# SPDX-License-Identifier: BSD-3-Clause
# MatlabStandIn.cmake -- the MATLAB build, exercised without MATLAB.
#
# The main tree writes a stand-in MATLAB installation, made only of our own
# files, into <output>/matlab-standin, laid out where CMake's FindMatlab and
# matlab_add_mex look (CMake 3.25, Linux, 64-bit):
#   bin/matlab            answers the one query FindMatlab makes of it, the version
#                         ("version, exit" with -logfile); refuses anything else
#   bin/mexext            prints mexa64, the MEX file extension
#   extern/include/mex.h  the standalone host's mex.h
#   extern/version/cpp_mexapi_version.cpp
#                         the source matlab_add_mex adds to every module (9.1 and
#                         newer); ours defines nothing
#   extern/lib/glnxa64/c_exportsmexfileversion.map
#                         the linker version script matlab_add_mex passes (9.1 and
#                         newer); ours exports mexFunction alone
#   bin/glnxa64/libmx.so, libmex.so
#                         the standalone host's operations, built from
#                         host/standalone/mxhost.cpp: mx* names from libmx, mex*
#                         names from libmex
# Then it configures and builds the MATLAB tree (<build>/matlab-tree) against it
# with the README's command (-DMatlab_ROOT_DIR=... -DLINKSEG_OCTAVE=OFF
# -DLINKSEG_STANDALONE=OFF -DLINKSEG_TESTS=OFF), which writes the modules to
# <output>/matlab/<module>.mexa64; tests/matlab checks them.

set(LINKSEG_MATLAB_STANDIN_DIR "${LINKSEG_OUTPUT_DIR}/matlab-standin")
set(LINKSEG_MATLAB_DIR "${LINKSEG_OUTPUT_DIR}/matlab")
# The version the stand-in reports: R2022b, the newest release this CMake's
# FindMatlab names; every version-dependent step of matlab_add_mex applies to it.
set(LINKSEG_MATLAB_STANDIN_VERSION "9.13.0.0")
set(_root "${LINKSEG_MATLAB_STANDIN_DIR}")
set(_in "${PROJECT_SOURCE_DIR}/cmake/matlab-standin")

file(MAKE_DIRECTORY "${_root}/bin/glnxa64" "${_root}/extern/include" "${_root}/extern/version"
                    "${_root}/extern/lib/glnxa64")
configure_file("${_in}/matlab.in" "${_root}/bin/matlab" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file("${_in}/mexext.in" "${_root}/bin/mexext" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file("${_in}/cpp_mexapi_version.cpp" "${_root}/extern/version/cpp_mexapi_version.cpp" COPYONLY)
configure_file("${_in}/c_exportsmexfileversion.map" "${_root}/extern/lib/glnxa64/c_exportsmexfileversion.map" COPYONLY)
configure_file("${PROJECT_SOURCE_DIR}/host/standalone/include/mex.h" "${_root}/extern/include/mex.h" COPYONLY)

# libmx and libmex: the standalone host compiled once, each library exporting
# its half of the C interface (the host's C++ test side stays hidden).
add_library(linkseg_matlab_host OBJECT "${PROJECT_SOURCE_DIR}/host/standalone/mxhost.cpp")
target_include_directories(linkseg_matlab_host PRIVATE "${PROJECT_SOURCE_DIR}/host/standalone/include"
                                                       "${PROJECT_SOURCE_DIR}/host/standalone")
set_target_properties(linkseg_matlab_host PROPERTIES POSITION_INDEPENDENT_CODE ON)
foreach(lib mx mex)
  add_library(linkseg_matlab_lib${lib} SHARED $<TARGET_OBJECTS:linkseg_matlab_host>)
  target_link_libraries(linkseg_matlab_lib${lib} PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(linkseg_matlab_lib${lib} PRIVATE "-Wl,--version-script,${_in}/lib${lib}.map")
  set_target_properties(linkseg_matlab_lib${lib} PROPERTIES OUTPUT_NAME ${lib}
    LIBRARY_OUTPUT_DIRECTORY "${_root}/bin/glnxa64" LINK_DEPENDS "${_in}/lib${lib}.map")
endforeach()

# The MATLAB tree, configured the way the README tells MATLAB users to (plus
# where the output goes and the compiler of this tree), rebuilt on every build.
include(ExternalProject)
ExternalProject_Add(linkseg_matlab_tree
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/matlab-tree"
  CMAKE_ARGS -DMatlab_ROOT_DIR=${_root} -DLINKSEG_OCTAVE=OFF -DLINKSEG_STANDALONE=OFF -DLINKSEG_TESTS=OFF
             -DLINKSEG_OUTPUT_DIR=${LINKSEG_OUTPUT_DIR} -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_OUTPUT_ON_FAILURE ON
  DEPENDS linkseg_matlab_libmx linkseg_matlab_libmex)
