#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds zoriven for 32-bit Windows with mingw-w64 and runs its tests
# under Wine (headless, in a fresh prefix). Exits with ctest's status.
#
#   tools/test-windows.sh [extra ctest args, e.g. -R engine]
#
# BUILD_DIR picks the build tree (default build/win); CMAKE_BUILD_TYPE from
# the environment is honoured by cmake on the first configure.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${BUILD_DIR:-build/win}

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build "$build" -j"$(nproc)"
# -j1: GUI tests share one virtual desktop and keyboard focus.
exec tools/wine-session.sh run "$build/wine-prefix" \
  ctest --test-dir "$build" -j1 --output-on-failure "$@"
