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

}  // namespace zoriven::detail
