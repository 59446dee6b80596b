// The widths of the vector kernels (the pass's and the UTF-8 edge's), chosen at run time by what
// the processor supports.
#pragma once

#include <cstdint>

namespace zoriven::detail {

enum class VectorWidth : uint8_t {
  kScalar,  // no vector kernel: the scalar code, which is the kernels' reference
  kAvx2,    // 32 bytes at a time
  kAvx512,  // 64 bytes at a time (AVX-512 with VBMI and VBMI2)
};

bool WidthSupported(VectorWidth width);

// The widest width the processor runs.
VectorWidth WidestSupported();

// The kernel of a width, `avx2` or `avx512`; null for the scalar width and for a width the
// processor lacks.
template <class Kernel>
Kernel PickKernel(VectorWidth width, Kernel avx2, Kernel avx512) {
  if (!WidthSupported(width)) return nullptr;
  if (width == VectorWidth::kAvx2) return avx2;
  return width == VectorWidth::kAvx512 ? avx512 : nullptr;
}

}  // namespace zoriven::detail
