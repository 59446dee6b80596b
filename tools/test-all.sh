#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root) and runs every test of zoriven: the native build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, short libFuzzer runs of the
# engine and of the command line's conversion loop, and the 32-bit Windows build under Wine in a
# virtual X server.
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

echo "== fuzzing the engine and the command line's conversion loop (libFuzzer, 2 x 15 s)"
# The engine and the loop are built with coverage instrumentation, so libFuzzer sees their paths.
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIVEN_SANITIZE=ON \
  -DZORIVEN_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$jobs" --target engine_fuzz cli_fuzz
for target in engine/engine_fuzz:engine/fuzz_corpus cli/cli_fuzz:cli/fuzz_corpus; do
  fuzzer=build/fuzz/${target%%:*} seeds=${target#*:} name=$(basename "${target%%:*}")
  mkdir -p "build/fuzz/corpus-$name"
  "$fuzzer" -max_total_time=15 -max_len=4096 "build/fuzz/corpus-$name" "$seeds" \
    2>"build/fuzz/$name.log" || { tail -n 40 "build/fuzz/$name.log"; exit 1; }
  echo "$name: $(tail -n 1 "build/fuzz/$name.log")"
done

echo "== the web page: WebAssembly build, tested in headless Chromium"
tools/test-web.sh build/native

echo "== Windows build and tests under Wine"
BUILD_DIR=build/win tools/test-windows.sh
