#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a Debian 12 machine (as root) and runs every test of zoriven: the native build (its
# tests once more at each vector width the processor has, and the command line at every width
# forced and on emulated processors, tools/test-emulated.sh), the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, short libFuzzer runs of the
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

echo "== native tests again at each vector width the processor has (ZORIVEN_SIMD)"
# Every kernel runs, also those the processor's widest width passes over by default. The widths
# are read as the engine reads them: SSSE3; AVX2; AVX-512 with BW, VBMI and VBMI2.
flags=" $(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true) "
widths=(scalar)
[[ $flags == *" ssse3 "* ]] && widths+=(ssse3)
[[ $flags == *" avx2 "* ]] && widths+=(avx2)
[[ $flags == *" avx512bw "* && $flags == *" avx512vbmi "* && $flags == *" avx512_vbmi2 "* ]] &&
  widths+=(avx512)
for width in "${widths[@]}"; do
  log=build/native/tests-$width.log
  if ! ZORIVEN_SIMD=$width ctest --test-dir build/native -j"$jobs" -E 'install_tests|official_exceptions_fresh' \
    --output-on-failure >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  echo "ZORIVEN_SIMD=$width: $(grep 'tests passed' "$log")"
done

echo "== every width alike, forced and on emulated processors without AVX-512, AVX2 or SSSE3"
if [[ $(uname -m) == x86_64 ]]; then
  tools/test-emulated.sh build/native
else
  echo "skipped: the emulated processors are x86-64 ones"
fi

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
