#include "processor.h"

#include <initializer_list>

#include "simd_x86.h"
#include "vector_width.h"

namespace zoriven {

bool ProcessorRunsThisBuild() {
#if defined(__i386__) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return true;
#endif
}

namespace detail {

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

VectorWidth WidestSupported() {
  static const VectorWidth widest = [] {
    for (const auto width : {VectorWidth::kAvx512, VectorWidth::kAvx2, VectorWidth::kSsse3}) {
      if (WidthSupported(width)) return width;
    }
    return VectorWidth::kScalar;
  }();
  return widest;
}

VectorWidth WidestAboveSsse3() {
  // SSSE3 has the pass kernel much slower from Latin to Cyrillic, where many bytes need the
  // scalar lookup anyway, and the UTF-8 decoding kernel a little slower (engine_bench).
  const VectorWidth widest = WidestSupported();
  return widest == VectorWidth::kSsse3 ? VectorWidth::kScalar : widest;
}

}  // namespace detail
}  // namespace zoriven
