// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor.h"

#include "simd_x86.h"
#include "vector_width.h"

namespace zoriven {

// On 32-bit x86 under GCC or Clang this asks the processor for SSE2; every other build reports
// true.
bool ProcessorRunsThisBuild() {
#if defined(__i386__) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return true;
#endif
}

namespace detail {

// The scalar width always runs; a vector width counts only where the x86 kernels are compiled in
// and the processor has its features, otherwise the default answers false.
bool WidthSupported(VectorWidth width) {
  switch (width) {
    case VectorWidth::kScalar:
      return true;
#if ZORIVEN_X86_KERNELS
    case VectorWidth::kSsse3:
      return x86::HasSsse3();
    case VectorWidth::kAvx2:
      return x86::HasAvx2();
    case VectorWidth::kAvx512:
      return x86::HasAvx512();
#endif
    default:
      return false;
  }
}

}  // namespace detail
}  // namespace zoriven
