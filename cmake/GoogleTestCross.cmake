# SPDX-License-Identifier: GPL-3.0-or-later
# Provides GoogleTest as GTest::gtest, GTest::gtest_main, GTest::gmock and
# GTest::gmock_main.
#
# Natively the installed package is used (Debian: libgtest-dev). When
# cross-compiling there is no Windows build of it, so it is built here from
# the sources Debian's `googletest` package puts in /usr/src/googletest.
#
# Include once from the top-level CMakeLists.txt, after project().

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(ZORIVEN_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources built for cross-compiled tests")
if(NOT EXISTS "${ZORIVEN_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found in "
          "${ZORIVEN_GOOGLETEST_SOURCE_DIR} (apt-get install googletest)")
endif()

# A function, so that the flag changes below stay local to GoogleTest's
# directory and do not leak into ours.
function(_zoriven_add_googletest)
  # Third-party code: never let its warnings fail our -Werror builds.
  foreach(_var CMAKE_C_FLAGS CMAKE_CXX_FLAGS)
    string(REGEX REPLACE "-Werror[^ ]*" "" ${_var} "${${_var}}")
  endforeach()
  set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK ON)
  set(BUILD_SHARED_LIBS OFF)

  # EXCLUDE_FROM_ALL: only the libraries some test links to get built.
  add_subdirectory("${ZORIVEN_GOOGLETEST_SOURCE_DIR}"
                   "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL)

  foreach(_lib gtest gtest_main gmock gmock_main)
    # -Werror may also come from add_compile_options() in a parent directory.
    get_target_property(_opts ${_lib} COMPILE_OPTIONS)
    if(_opts)
      list(FILTER _opts EXCLUDE REGEX "^-Werror")
      set_target_properties(${_lib} PROPERTIES COMPILE_OPTIONS "${_opts}")
    endif()
    target_compile_options(${_lib} PRIVATE -w)
    set_target_properties(${_lib} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    # Its headers count as system headers in our tests, so our warning
    # flags do not apply to them.
    get_target_property(_inc ${_lib} INTERFACE_INCLUDE_DIRECTORIES)
    if(_inc)
      set_property(TARGET ${_lib} APPEND PROPERTY
                   INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_inc}")
    endif()
    if(NOT TARGET GTest::${_lib})
      add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
  endforeach()
endfunction()

_zoriven_add_googletest()
