# SPDX-License-Identifier: GPL-3.0-or-later
# Toolchain for cross-compiling zoriven to 32-bit Windows with Debian's
# mingw-w64 (package g++-mingw-w64-i686).
#
#   cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# Tests built with this toolchain run under Wine: ctest (and
# gtest_discover_tests) prefix every test command with tools/wine-run.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ZORIVEN_MINGW_TRIPLE i686-w64-mingw32)

# The -posix variants use winpthreads, which gives std::thread/std::mutex
# (GoogleTest needs them); the -win32 variants have no std::thread in GCC 12.
set(CMAKE_C_COMPILER ${ZORIVEN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORIVEN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORIVEN_MINGW_TRIPLE}-windres)

# Headers and libraries come only from the mingw sysroot, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORIVEN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link libgcc, libstdc++ and libwinpthread statically, so an .exe needs no
# DLL beyond the ones Windows itself ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# ctest runs each test .exe through this wrapper. The Wine prefix lives in
# the build tree, so every build dir gets its own.
get_filename_component(_zoriven_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${_zoriven_root}/tools/wine-run;--prefix;${CMAKE_BINARY_DIR}/wine-prefix")

# gtest_discover_tests() lists a test .exe's cases by running it. Do that
# when ctest starts (inside the Wine session) rather than at build time, so
# building needs no Wine at all.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
