// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the width of each kernel in force, as the engine resolves them on this processor and
// ZORIVEN_SIMD, e.g. "pass avx2 decode avx2 encode avx2"; exits 2 if ZORIVEN_SIMD names no width.
// For the tests that run the programs on emulated processors (tools/test-emulated.sh).
#include <cstdio>

#include "kernels.h"

int main() {
  using namespace zoriven;
  if (!SimdProblem().empty()) {
    std::fprintf(stderr, "simd_widths: %s\n", SimdProblem().c_str());
    return 2;
  }
  const detail::Kernels& k = detail::ActiveKernels();
  std::printf("pass %s decode %s encode %s\n", detail::WidthName(k.pass),
              detail::WidthName(k.decode), detail::WidthName(k.encode));
  return 0;
}
