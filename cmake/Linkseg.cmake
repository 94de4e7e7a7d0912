# SPDX-License-Identifier: BSD-3-Clause
# Linkseg.cmake -- how a subsystem declares its kernels and modules.
#
#   linkseg_add_kernels(<target> <sources...>)
#       Host-neutral kernel library over core/. It is compiled with the project
#       root as its only include path, so a kernel that reaches for mex.h does
#       not compile (tests/structure/check_layers.sh: no kernel includes host/).
#       No source has flags of its own: the AVX2 and AVX-512 variants are
#       compiled for their instruction sets by function attributes and chosen
#       at run time, so the modules stay portable.
#
#   linkseg_add_module(<module> <gateway.cpp> KERNELS <libs...> [X86])
#       One module from one gateway: <module>.mex for Octave (in octave/ of the
#       output folder), <module>.so for the standalone host (in standalone/),
#       and, when Matlab_ROOT_DIR is given, the MATLAB MEX file. X86 marks a
#       module also delivered for 32-bit x86 hosts (built in the 32-bit tree).
#
#   linkseg_add_listed_modules()
#       linkseg_add_module for every line <folder>/<module> [x86] of modules.txt:
#       the gateway gateways/<folder>/<module>.cpp over the folder's kernel
#       library <folder>_kernels, which is every .cpp of <folder>/ (the rule
#       make_modules and the package's Makefile follow too).

set(LINKSEG_OCTAVE_DIR "${LINKSEG_OUTPUT_DIR}/octave")
set(LINKSEG_X86_DIR "${LINKSEG_OUTPUT_DIR}/x86")
set(LINKSEG_STANDALONE_DIR "${CMAKE_BINARY_DIR}/standalone")
set_property(GLOBAL PROPERTY LINKSEG_MODULES "")

if(LINKSEG_OCTAVE)
  find_program(MKOCTFILE mkoctfile)
  find_program(OCTAVE_CLI octave-cli)
  if(NOT MKOCTFILE OR NOT OCTAVE_CLI)
    message(FATAL_ERROR "Octave not found: run scripts/install-deps (or configure with -DLINKSEG_OCTAVE=OFF)")
  endif()
  execute_process(COMMAND ${MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE _incflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(_incflags UNIX_COMMAND "${_incflags}")
  set(OCTAVE_INCLUDE_DIRS "")
  foreach(f ${_incflags})
    string(REGEX REPLACE "^-I" "" d "${f}")
    list(APPEND OCTAVE_INCLUDE_DIRS "${d}")
  endforeach()
endif()

if(Matlab_ROOT_DIR)
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)
endif()

function(linkseg_add_kernels target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# matlab_add_mex writes its linker version scripts into the LINK_FLAGS string,
# where a MATLAB folder with a space in its name (a build folder's stand-in, or
# an installation such as "MATLAB R2022b") splits the path. Take them out of
# the string and give each as one link option, which CMake quotes.
function(linkseg_quote_version_scripts target)
  get_target_property(_flags ${target} LINK_FLAGS)
  set(_marker " -Wl,--version-script,")
  string(FIND "${_flags}" "${_marker}" _at)
  if(_flags AND _at GREATER -1)
    string(SUBSTRING "${_flags}" 0 ${_at} _kept)
    string(SUBSTRING "${_flags}" ${_at} -1 _scripts)
    string(REPLACE "${_marker}" ";" _scripts "${_scripts}")
    list(FILTER _scripts EXCLUDE REGEX "^$")
    set_target_properties(${target} PROPERTIES LINK_FLAGS "${_kept}")
    foreach(_file IN LISTS _scripts)
      # A "$" in the path (a build folder so named) reaches the linker
      # doubled, as the makefiles escape it; the linker runs in this
      # directory's binary folder, so a path relative to it has none.
      if(_file MATCHES "[$]")
        file(RELATIVE_PATH _file "${CMAKE_CURRENT_BINARY_DIR}" "${_file}")
      endif()
      target_link_options(${target} PRIVATE "-Wl,--version-script,${_file}")
    endforeach()
  endif()
endfunction()

function(linkseg_add_module name gateway)
  cmake_parse_arguments(M "X86" "" "KERNELS" ${ARGN})
  get_filename_component(gateway "${gateway}" ABSOLUTE)
  if(LINKSEG_X86 AND NOT M_X86)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY LINKSEG_MODULES ${name})

  if(LINKSEG_STANDALONE)
    add_library(${name}_standalone MODULE "${gateway}")
    target_link_libraries(${name}_standalone PRIVATE linkseg_gateway_standalone ${M_KERNELS} mxhost)
    set_target_properties(${name}_standalone PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY "${LINKSEG_STANDALONE_DIR}")
    add_dependencies(linkseg_standalone_modules ${name}_standalone)
    if(LINKSEG_X86)
      # The 32-bit deliverable itself, built against the standalone host's interface.
      add_library(${name}_x86 MODULE "${gateway}")
      target_link_libraries(${name}_x86 PRIVATE linkseg_gateway_standalone ${M_KERNELS})
      set_target_properties(${name}_x86 PROPERTIES PREFIX "" SUFFIX ".mexglx" OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY "${LINKSEG_X86_DIR}")
      # 32-bit hosts ship old runtimes: carry the C++ runtime inside the module.
      target_link_options(${name}_x86 PRIVATE -static-libstdc++ -static-libgcc)
      # Its help file beside it.
      set(_help "${PROJECT_SOURCE_DIR}/toolbox/${name}.m")
      if(EXISTS "${_help}")
        add_custom_command(TARGET ${name}_x86 POST_BUILD
          COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_help}" "${LINKSEG_X86_DIR}/${name}.m" VERBATIM)
      endif()
    endif()
  endif()

  if(LINKSEG_OCTAVE)
    add_library(${name}_octave MODULE "${gateway}")
    target_link_libraries(${name}_octave PRIVATE linkseg_gateway_octave ${M_KERNELS})
    target_link_options(${name}_octave PRIVATE -Wl,-Bsymbolic)
    set_target_properties(${name}_octave PROPERTIES PREFIX "" SUFFIX ".mex" OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY "${LINKSEG_OCTAVE_DIR}")
  endif()

  if(Matlab_ROOT_DIR)
    matlab_add_mex(NAME ${name}_matlab MODULE SRC "${gateway}" "${PROJECT_SOURCE_DIR}/host/gateway.cpp"
      OUTPUT_NAME ${name} LINK_TO ${M_KERNELS} R2017b)
    target_include_directories(${name}_matlab PRIVATE "${PROJECT_SOURCE_DIR}")
    # MATLAB ships an older libstdc++: carry our own inside the module, and keep
    # the symbols of every static library linked in (libstdc++, the kernels) out
    # of the module's exports whatever the installation's version script says.
    # libgcc stays shared: a host error unwinds through the module's frames, and
    # two copies of the unwinder in one process abort that (-static-libgcc did).
    target_link_options(${name}_matlab PRIVATE -static-libstdc++ -Wl,--exclude-libs,ALL)
    linkseg_quote_version_scripts(${name}_matlab)
    set_target_properties(${name}_matlab PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${LINKSEG_OUTPUT_DIR}/matlab")
  endif()
endfunction()

# The module list, modules.txt: one line <folder>/<module> [x86] per module,
# '#' starts a comment. Sets <prefix>_PATHS (folder/module), <prefix>_X86
# (the paths marked x86) and <prefix>_FOLDERS (the folders, each once, in order).
function(linkseg_read_module_list prefix)
  set(_list "${PROJECT_SOURCE_DIR}/modules.txt")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_list}")
  file(STRINGS "${_list}" _lines)
  set(_paths "")
  set(_x86 "")
  foreach(line IN LISTS _lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_]+/[A-Za-z0-9_]+)([ \t]+x86)?$")
      message(FATAL_ERROR "modules.txt: cannot read the line \"${line}\" (expected <folder>/<module> [x86])")
    endif()
    list(APPEND _paths "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_2)
      list(APPEND _x86 "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(_folders "")
  foreach(path IN LISTS _paths)
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND _folders "${folder}")
  endforeach()
  list(REMOVE_DUPLICATES _folders)
  set(${prefix}_PATHS "${_paths}" PARENT_SCOPE)
  set(${prefix}_X86 "${_x86}" PARENT_SCOPE)
  set(${prefix}_FOLDERS "${_folders}" PARENT_SCOPE)
endfunction()

function(linkseg_add_listed_modules)
  linkseg_read_module_list(_m)
  foreach(folder IN LISTS _m_FOLDERS)
    file(GLOB _kernels CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    if(NOT _kernels)
      message(FATAL_ERROR "modules.txt lists the folder ${folder}/, but it holds no kernel source (.cpp)")
    endif()
    linkseg_add_kernels(${folder}_kernels ${_kernels})
  endforeach()
  foreach(path IN LISTS _m_PATHS)
    get_filename_component(folder "${path}" DIRECTORY)
    get_filename_component(module "${path}" NAME)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/gateways/${path}.cpp")
      message(FATAL_ERROR "modules.txt lists ${path}, but there is no gateways/${path}.cpp")
    endif()
    set(x86 "")
    if(path IN_LIST _m_X86)
      set(x86 X86)
    endif()
    linkseg_add_module(${module} "${PROJECT_SOURCE_DIR}/gateways/${path}.cpp" KERNELS ${folder}_kernels ${x86})
  endforeach()
endfunction()

# Help files, host-side functions, their private/ helpers (the option parser,
# the progress line) and MATLAB's functionSignatures.json go beside the Octave
# modules.
function(linkseg_copy_toolbox)
  file(GLOB _toolbox CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/toolbox/*.m")
  # Generated below; make_modules may have written them into toolbox/ too.
  list(FILTER _toolbox EXCLUDE REGEX "/(Contents|linkseg|linkseg_version)\\.m$")
  file(GLOB _private CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/toolbox/private/*.m")
  set(_out "")
  foreach(f ${_toolbox} "${PROJECT_SOURCE_DIR}/toolbox/functionSignatures.json" ${_private})
    file(RELATIVE_PATH b "${PROJECT_SOURCE_DIR}/toolbox" "${f}")
    get_filename_component(d "${LINKSEG_OCTAVE_DIR}/${b}" DIRECTORY)
    add_custom_command(OUTPUT "${LINKSEG_OCTAVE_DIR}/${b}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${d}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${f}" "${LINKSEG_OCTAVE_DIR}/${b}"
      DEPENDS "${f}" VERBATIM)
    list(APPEND _out "${LINKSEG_OCTAVE_DIR}/${b}")
  endforeach()
  # The contents page (Contents.m, linkseg.m) and linkseg_version.m, from the
  # H1 lines, the module list, the version of project() and its date in
  # package/NEWS (scripts/make_contents.m; the paths reach Octave through the
  # environment).
  set(_generated "${LINKSEG_OCTAVE_DIR}/Contents.m" "${LINKSEG_OCTAVE_DIR}/linkseg.m"
                 "${LINKSEG_OCTAVE_DIR}/linkseg_version.m")
  add_custom_command(OUTPUT ${_generated}
    COMMAND ${CMAKE_COMMAND} -E env "LINKSEG_SOURCE=${PROJECT_SOURCE_DIR}" "LINKSEG_CONTENTS_DIR=${LINKSEG_OCTAVE_DIR}"
            ${OCTAVE_CLI} --no-gui --norc --no-history --quiet --no-window-system
            --eval "addpath(fullfile(getenv('LINKSEG_SOURCE'), 'scripts')); make_contents(getenv('LINKSEG_CONTENTS_DIR'), getenv('LINKSEG_SOURCE'));"
    DEPENDS ${_toolbox} "${PROJECT_SOURCE_DIR}/scripts/make_contents.m" "${PROJECT_SOURCE_DIR}/CMakeLists.txt"
            "${PROJECT_SOURCE_DIR}/package/NEWS" "${PROJECT_SOURCE_DIR}/modules.txt"
    COMMENT "Contents.m and linkseg_version.m" VERBATIM)
  add_custom_target(linkseg_toolbox ALL DEPENDS ${_out} ${_generated})
endfunction()

# Module labels of the tests, so that `ctest -L <module>` (make test-module
# M=<module>) runs every test of one module. A test belongs to every module its
# name or its files name as a whole word, and to every module when its files
# read the module list or the table of valid calls (it runs over all of them).
function(linkseg_module_labels out name)
  linkseg_read_module_list(_m)
  set(_names "")
  foreach(path IN LISTS _m_PATHS)
    get_filename_component(n "${path}" NAME)
    list(APPEND _names ${n})
  endforeach()
  string(REGEX MATCHALL "[A-Za-z0-9]+" _words "${name}")
  foreach(f IN LISTS ARGN)
    file(READ "${f}" _text)
    if(_text MATCHES "modules\\.txt|validCalls|valid_calls|LINKSEG_MODULE_LIST")
      set(${out} "${_names}" PARENT_SCOPE)
      return()
    endif()
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" _found "${_text}")
    list(APPEND _words ${_found})
  endforeach()
  set(_labels "")
  foreach(n IN LISTS _names)
    if(n IN_LIST _words)
      list(APPEND _labels ${n})
    endif()
  endforeach()
  set(${out} "${_labels}" PARENT_SCOPE)
endfunction()

# Labels every test of the calling folder that is a program of the tree (a
# GoogleTest program or a fuzz target) by the files it is built from; a program
# that links a folder's kernel library (<folder>_kernels) is also a test of
# every module of that folder.
function(linkseg_label_folder_tests)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS _tests)
    set(_files "")
    if(TARGET ${t})
      get_target_property(_sources ${t} SOURCES)
      foreach(s IN LISTS _sources)
        if(NOT IS_ABSOLUTE "${s}")
          set(s "${CMAKE_CURRENT_SOURCE_DIR}/${s}")
        endif()
        if(EXISTS "${s}" AND s MATCHES "/tests/")
          list(APPEND _files "${s}")
        endif()
      endforeach()
    endif()
    linkseg_module_labels(_labels "${t}" ${_files})
    if(TARGET ${t})
      get_target_property(_libs ${t} LINK_LIBRARIES)
      linkseg_read_module_list(_m)
      foreach(path IN LISTS _m_PATHS)
        get_filename_component(folder "${path}" DIRECTORY)
        get_filename_component(n "${path}" NAME)
        if("${folder}_kernels" IN_LIST _libs AND NOT n IN_LIST _labels)
          list(APPEND _labels ${n})
        endif()
      endforeach()
    endif()
    if(_labels)
      set_tests_properties(${t} PROPERTIES LABELS "${_labels}")
    endif()
  endforeach()
endfunction()
