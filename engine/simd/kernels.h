// SPDX-License-Identifier: GPL-3.0-or-later
// The vector kernels in force, resolved once for the whole program (as a SIMD library resolves
// one implementation): by default the widest the processor runs, or the width the environment
// variable ZORIVEN_SIMD asks for ("scalar", "ssse3", "avx2", "avx512"), or the widest below it
// that the processor has. Forcing a width is for tests and measurements: it lets every kernel run
// on a processor that has wider ones.
#pragma once

#include <string>
#include <string_view>

#include "classic/pass_compiled.h"
#include "text/utf8_blocks.h"
#include "vector_width.h"

namespace zoriven {

inline constexpr char kSimdVariable[] = "ZORIVEN_SIMD";

// Empty when ZORIVEN_SIMD is unset, empty or a width's name; otherwise what is wrong with it, for
// a program to report (the kernels then take the default, as if it were unset).
const std::string& SimdProblem();

namespace detail {

struct Kernels {
  VectorWidth pass;        // the conversion pass's width
  VectorWidth decode;      // the UTF-8 decoder's
  VectorWidth encode;      // the UTF-8 encoder's
  BlockKernel passBlocks;  // null: the scalar code
  Utf8DecodeBlocks decodeBlocks;
  Utf8EncodeBlocks encodeBlocks;
};

// The kernels in force, resolved at the first call.
const Kernels& ActiveKernels();

// The kernels for a ZORIVEN_SIMD value (null or empty: unset); false if it names no width.
bool ResolveKernels(const char* simd, Kernels& kernels);

// The width a name stands for ("scalar", "ssse3", "avx2", "avx512", in any case).
bool WidthNamed(std::string_view name, VectorWidth& width);

// The widest width the processor runs that is not wider than `width`.
VectorWidth WidestUpTo(VectorWidth width);

}  // namespace detail
}  // namespace zoriven
