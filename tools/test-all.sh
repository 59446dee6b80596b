#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root) and runs every test of zoriven: the native build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, a short libFuzzer run of the
# engine, and the 32-bit Windows build under Wine in a virtual X server.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc)

tools/install-deps.sh

echo "== native build and tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native -j"$jobs"
ctest --test-dir build/native -j"$jobs" --output-on-failure

echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIVEN_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan -j"$jobs" --output-on-failure

echo "== fuzzing the engine (libFuzzer, 20 s)"
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIVEN_SANITIZE=ON \
  -DZORIVEN_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$jobs" --target engine_fuzz
mkdir -p build/fuzz/corpus
build/fuzz/engine/engine_fuzz -max_total_time=20 -max_len=4096 build/fuzz/corpus engine/fuzz_corpus \
  2>build/fuzz/fuzz.log || { tail -n 40 build/fuzz/fuzz.log; exit 1; }
tail -n 1 build/fuzz/fuzz.log

echo "== Windows build and tests under Wine"
BUILD_DIR=build/win tools/test-windows.sh
