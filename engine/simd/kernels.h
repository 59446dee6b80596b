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

// The kernels of one width. A kernel that the width lacks is the scalar code's: the pass and UTF-8
// decoding have none at SSSE3, so there they run as at the scalar width; UTF-8 encoding has one.
struct Kernels {
  VectorWidth pass;               // the width of the pass's kernel
  VectorWidth decode;             // of the UTF-8 decoder's
  VectorWidth encode;             // of the UTF-8 encoder's
  BlockKernel passBlocks;         // null: the scalar pass
  Utf8DecodeBlocks decodeBlocks;  // never null: the scalar width has one too
  Utf8EncodeBlocks encodeBlocks;  // null: the scalar encoder
};

// The kernels in force, resolved at the first call.
const Kernels& ActiveKernels();

// The kernels for a ZORIVEN_SIMD value (null or empty: unset); false if it names no width.
bool ResolveKernels(const char* simd, Kernels& kernels);

// The width a name stands for ("scalar", "ssse3", "avx2", "avx512", in any case).
bool WidthNamed(std::string_view name, VectorWidth& width);
// A width's name, as ZORIVEN_SIMD takes it.
const char* WidthName(VectorWidth width);

// The widest width the processor runs that is not wider than `width`.
VectorWidth WidestUpTo(VectorWidth width);

}  // namespace detail
}  // namespace zoriven
