// SPDX-License-Identifier: GPL-3.0-or-later
// The widths of the vector kernels (the pass's and the UTF-8 edge's), chosen once at run time by
// what the processor supports (kernels.h).
#pragma once

#include <cstdint>

namespace zoriven::detail {

enum class VectorWidth : uint8_t {
  kScalar,  // no vector kernel: the scalar code, which is the kernels' reference
  kSsse3,   // 16 bytes at a time (UTF-8 encoding; the pass and decoding run their scalar code)
  kAvx2,    // 32 bytes at a time
  kAvx512,  // 64 bytes at a time (AVX-512 with VBMI and VBMI2)
};

bool WidthSupported(VectorWidth width);

// The kernel of a width, `ssse3`, `avx2` or `avx512` (null where the width has none); null for the
// scalar width and for a width the processor lacks.
template <class Kernel>
Kernel PickKernel(VectorWidth width, Kernel ssse3, Kernel avx2, Kernel avx512) {
  if (!WidthSupported(width)) return nullptr;
  switch (width) {
    case VectorWidth::kSsse3:
      return ssse3;
    case VectorWidth::kAvx2:
      return avx2;
    case VectorWidth::kAvx512:
      return avx512;
    default:
      return nullptr;
  }
}

}  // namespace zoriven::detail
